#pragma once

#include "cw/beacondecoder.h"

#include <QAudioDevice>
#include <QTextBlock>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QMediaDevices;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace veltrasat {

class AudioInput;
class Receiver;
class WaterfallView;

// The receiver window: an audio input, Start and Stop, the waterfall, the
// input level, the speed and SNR of the tracked signal, the text heard, and
// recording to a WAV file. Each part heard is announced for the main window.
class ReceiverWindow : public QWidget
{
    Q_OBJECT
public:
    // Makes the input for a chosen device (which may be null: none found).
    using InputFactory = std::function<std::unique_ptr<AudioInput>(const QAudioDevice &)>;

    explicit ReceiverWindow(QWidget *parent = nullptr);
    ~ReceiverWindow() override;

    // Replaces the sound card inputs, for tests.
    void SetInputFactory(InputFactory factory) { m_factory = std::move(factory); }

    // As the Start and Stop buttons.
    void StartListening();
    void StopListening();
    // As the Record button after the file was chosen.
    void StartRecording(const QString &path);
    void StopRecording();

    Receiver *Engine() const { return m_receiver.get(); }
    WaterfallView *Waterfall() const { return m_waterfall; }
    // What the window says about the input: empty, or a fault in plain words.
    QString StatusText() const;
    QString HeardText() const;

Q_SIGNALS:
    // A message part heard, for the raw box of its part (1 .. 3).
    void PartHeard(int part, const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FillDevices();
    void OnRecordToggled(bool on);
    void OnPart(const DecodedPart &part);
    void OnTransmission(const DecodedTransmission &transmission);
    QTextBlock LineOf(int transmission) const;
    void AppendLine(const QString &text, int transmission);
    void OnFailed(const QString &reason);
    void SetStatus(const QString &text, bool fault);
    void UpdateButtons();

    std::unique_ptr<Receiver> m_receiver;
    InputFactory m_factory;
    QMediaDevices *m_devices = nullptr;
    QComboBox *m_deviceChooser = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_record = nullptr;
    QPushButton *m_auto = nullptr;
    WaterfallView *m_waterfall = nullptr;
    QProgressBar *m_level = nullptr;
    QLabel *m_tone = nullptr;
    QLabel *m_speed = nullptr;
    QLabel *m_snr = nullptr;
    QLabel *m_status = nullptr;
    QPlainTextEdit *m_text = nullptr;
};

} // namespace veltrasat
