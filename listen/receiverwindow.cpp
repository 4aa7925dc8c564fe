/*
 * Builds the listening window and ties it to the Receiver it owns. Buttons and waterfall clicks
 * become calls on the receiver, and its signals come back as waterfall lines, readings, status
 * text and heard text. Whether it runs, records or is locked is asked of the receiver, not
 * remembered here. Parts of a transmission gather on one line of the text box, found again by the
 * number in the block's user state, until the finished transmission replaces that line. The status
 * label carries a "fault" property, so that later messages do not wipe out an error.
 */
#include "listen/receiverwindow.h"

#include "listen/waterfallview.h"
#include "receiver/qtaudioinput.h"
#include "receiver/receiver.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaDevices>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace veltrasat {

ReceiverWindow::ReceiverWindow(QWidget *parent)
    : QWidget(parent, Qt::Window), m_receiver(std::make_unique<Receiver>())
{
    setObjectName(u"ReceiverWindow"_s);
    setWindowTitle(tr("Listen"));
    // Called anew at each start, so a factory set later takes effect from the next start.
    m_factory = [](const QAudioDevice &device) { return std::make_unique<QtAudioInput>(device); };

    auto *inputLabel = new QLabel(tr("&Input:"));
    m_deviceChooser = new QComboBox;
    m_deviceChooser->setObjectName(u"DeviceChooser"_s);
    m_deviceChooser->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    inputLabel->setBuddy(m_deviceChooser);
    m_start = new QPushButton(tr("&Start"));
    m_start->setObjectName(u"StartButton"_s);
    m_stop = new QPushButton(tr("S&top"));
    m_stop->setObjectName(u"StopButton"_s);
    m_record = new QPushButton(tr("&Record"));
    m_record->setObjectName(u"RecordButton"_s);
    m_record->setCheckable(true);
    m_auto = new QPushButton(tr("&Auto tune"));
    m_auto->setObjectName(u"AutoButton"_s);
    m_auto->setToolTip(tr("Let the decoder follow the strongest beacon again"));

    auto *controls = new QHBoxLayout;
    controls->addWidget(inputLabel);
    controls->addWidget(m_deviceChooser, 1);
    controls->addWidget(m_start);
    controls->addWidget(m_stop);
    controls->addWidget(m_record);
    controls->addWidget(m_auto);

    // The view takes its band from the receiver, because clicks go back to it as frequencies: both
    // must agree on what a column means.
    const WaterfallOptions &band = m_receiver->Waterfall();
    m_waterfall = new WaterfallView(band.lowHz, band.highHz);
    m_waterfall->setObjectName(u"Waterfall"_s);

    m_level = new QProgressBar;
    m_level->setObjectName(u"LevelMeter"_s);
    // QProgressBar ignores values outside its range, so levels have to be clamped before they are
    // set.
    m_level->setRange(-60, 0);
    m_level->setValue(-60);
    m_level->setFormat(tr("%v dB"));
    m_level->setToolTip(tr("Input level, dB below full scale: keep the peaks under -6 dB"));
    m_tone = new QLabel;
    m_tone->setObjectName(u"ToneLabel"_s);
    m_speed = new QLabel;
    m_speed->setObjectName(u"SpeedLabel"_s);
    m_snr = new QLabel;
    m_snr->setObjectName(u"SnrLabel"_s);
    // A minimum width keeps the row from shifting as the readings come, go and change length.
    for (QLabel *label : {m_tone, m_speed, m_snr})
        label->setMinimumWidth(fontMetrics().horizontalAdvance(u"Tone 0000 Hz (locked)"_s) / 2);
    auto *readings = new QHBoxLayout;
    readings->addWidget(new QLabel(tr("Level:")));
    readings->addWidget(m_level, 1);
    readings->addWidget(m_tone);
    readings->addWidget(m_speed);
    readings->addWidget(m_snr);

    m_status = new QLabel;
    m_status->setObjectName(u"StatusLabel"_s);
    m_status->setWordWrap(true);
    m_text = new QPlainTextEdit;
    m_text->setObjectName(u"HeardText"_s);
    m_text->setReadOnly(true);
    // Beyond 1000 lines the oldest are dropped, and LineOf no longer finds their transmissions.
    m_text->setMaximumBlockCount(1000);
    m_text->setPlaceholderText(tr("What is heard appears here, a transmission a line."));
    m_text->setFixedHeight(fontMetrics().lineSpacing() * 5 + 12);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(m_waterfall, 1);
    layout->addLayout(readings);
    layout->addWidget(m_status);
    layout->addWidget(m_text);

    m_devices = new QMediaDevices(this);
    // Inputs plugged in or removed while the window exists refresh the list.
    connect(m_devices, &QMediaDevices::audioInputsChanged, this, &ReceiverWindow::FillDevices);
    FillDevices();

    connect(m_start, &QPushButton::clicked, this, &ReceiverWindow::StartListening);
    connect(m_stop, &QPushButton::clicked, this, &ReceiverWindow::StopListening);
    // toggled also fires when code changes the button, which is why the setChecked calls on it are
    // wrapped in a signal blocker.
    connect(m_record, &QPushButton::toggled, this, &ReceiverWindow::OnRecordToggled);
    connect(m_auto, &QPushButton::clicked, m_receiver.get(), &Receiver::Unlock);
    connect(m_waterfall, &WaterfallView::FrequencyClicked, m_receiver.get(), &Receiver::LockOn);

    Receiver *receiver = m_receiver.get();
    connect(receiver, &Receiver::WaterfallLine, m_waterfall, &WaterfallView::AddLine);
    // A frequency of 0 means no tone: the label is emptied, and the view draws no marker. The lock
    // may have changed too, hence the button update.
    connect(receiver, &Receiver::TrackChanged, this, [this](double hz, bool locked) {
        m_waterfall->SetMarker(hz, locked);
        m_tone->setText(
            hz > 0 ? (locked ? tr("Tone %1 Hz (locked)") : tr("Tone %1 Hz")).arg(qRound(hz))
                   : QString());
        UpdateButtons();
    });
    // Rounded, then held to the meter's range: -72.4 dB shows as -60, and anything above full
    // scale as 0.
    connect(receiver, &Receiver::LevelChanged, this,
            [this](float rmsDb, float) { m_level->setValue(std::clamp(qRound(rmsDb), -60, 0)); });
    connect(receiver, &Receiver::PartHeard, this, &ReceiverWindow::OnPart);
    connect(receiver, &Receiver::TransmissionHeard, this, &ReceiverWindow::OnTransmission);
    connect(receiver, &Receiver::Failed, this, &ReceiverWindow::OnFailed);
    connect(receiver, &Receiver::Stopped, this, &ReceiverWindow::UpdateButtons);
    connect(receiver, &Receiver::RecordingChanged, this,
            [this](bool recording, const QString &path, const QString &error) {
                // Without the blocker, setChecked would run OnRecordToggled, which would open the
                // file dialog or stop the recording.
                const QSignalBlocker blocker(m_record);
                m_record->setChecked(recording);
                // An error comes first, whatever the recording flag says. Without one, the flag
                // tells a recording that began from one that was finished.
                if (!error.isEmpty())
                    SetStatus(tr("Could not record to %1: %2.").arg(path, error), true);
                else if (recording)
                    SetStatus(tr("Recording to %1.").arg(path), false);
                else if (m_status->property("fault").toBool())
                    // Keeps the fault in view.
                    SetStatus(m_status->text() + u" "_s + tr("Recorded to %1.").arg(path), true);
                else
                    SetStatus(tr("Recorded to %1.").arg(path), false);
                UpdateButtons();
            });
    UpdateButtons();
    resize(760, 520);
}

// Defined here, where Receiver is a complete type; the header just declares it, and unique_ptr
// could not delete it there.
ReceiverWindow::~ReceiverWindow() = default;

void ReceiverWindow::FillDevices()
{
    // Read before clear() discards it, so that the user's choice survives a change of the list. On
    // the first call there is no choice yet.
    const QByteArray chosen = m_deviceChooser->currentData().toByteArray();
    m_deviceChooser->clear();
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    for (const QAudioDevice &device : inputs)
        m_deviceChooser->addItem(device.description(), device.id());
    if (inputs.isEmpty())
        m_deviceChooser->addItem(tr("(no audio input found)"));
    int index = m_deviceChooser->findData(chosen);
    if (index < 0)
        index = m_deviceChooser->findData(QMediaDevices::defaultAudioInput().id());
    // findData gives -1 when neither the former choice nor the default input is listed. The first
    // entry is taken then, which is the placeholder if there are no inputs.
    m_deviceChooser->setCurrentIndex(std::max(0, index));
}

void ReceiverWindow::StartListening()
{
    if (m_receiver->IsRunning())
        return;
    // The id is looked up in the present list of inputs. If it is not there, the device stays null
    // and the factory has to cope with that.
    const QByteArray id = m_deviceChooser->currentData().toByteArray();
    QAudioDevice device;
    for (const QAudioDevice &input : QMediaDevices::audioInputs())
        if (input.id() == id)
            device = input;
    std::unique_ptr<AudioInput> input = m_factory(device);
    // The name must be taken now, because the input is moved into the receiver on the next line
    // and is null here afterwards.
    const QString name = input ? input->Name() : QString();
    if (m_receiver->Start(std::move(input))) {
        // Transmissions are counted anew: the lines before take nothing more.
        for (QTextBlock block = m_text->document()->begin(); block.isValid(); block = block.next())
            block.setUserState(-1);
        SetStatus(tr("Listening to %1 at %2 Hz.").arg(name).arg(m_receiver->SampleRate()), false);
    }
    UpdateButtons();
}

void ReceiverWindow::StopListening()
{
    m_receiver->Stop();
    // A fault shown before or during the stop stays in view instead of giving way to the plain
    // message.
    if (m_status->property("fault").toBool() == false)
        SetStatus(tr("Stopped."), false);
    UpdateButtons();
}

void ReceiverWindow::StartRecording(const QString &path)
{
    m_receiver->StartRecording(path);
}

void ReceiverWindow::StopRecording()
{
    m_receiver->StopRecording();
}

void ReceiverWindow::OnRecordToggled(bool on)
{
    // The button shows the receiver's state, not the click.
    {
        const QSignalBlocker blocker(m_record);
        // The click has already flipped the button, so it is put back. RecordingChanged sets it
        // once recording really begins or ends, and a cancelled dialog leaves it unchecked.
        m_record->setChecked(m_receiver->IsRecording());
    }
    // The argument still holds what the click asked for, although the button was reset.
    if (!on) {
        StopRecording();
        return;
    }
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Record to"), QString(), tr("WAV audio (*.wav)"));
    if (!path.isEmpty())
        StartRecording(path);
}

// A line a transmission: its parts as they are reported, then, once it is
// over, all that was heard of it. Each line knows its transmission by its
// block's user state.
QTextBlock ReceiverWindow::LineOf(int transmission) const
{
    // Searched from the end, since the transmission being heard is normally among the last lines.
    // Qt gives blocks without a number the state -1.
    for (QTextBlock block = m_text->document()->lastBlock(); block.isValid();
         block = block.previous()) {
        if (block.userState() == transmission)
            return block;
    }
    return {};
}

void ReceiverWindow::AppendLine(const QString &text, int transmission)
{
    // An empty document already has one block, which takes the first text.
    if (m_text->document()->isEmpty())
        m_text->insertPlainText(text);
    else
        m_text->appendPlainText(text);
    // Both branches leave the new text in the last block, so that is the one to number.
    QTextBlock line = m_text->document()->lastBlock();
    line.setUserState(transmission);
    // Not in the pale colour of the readings before it.
    QTextCursor cursor(line);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.setCharFormat({});
}

void ReceiverWindow::OnPart(const DecodedPart &part)
{
    // The first part of a transmission opens a line and later ones join it after a blank: "AB",
    // then "CD", reads "AB CD".
    if (QTextBlock line = LineOf(part.transmission); line.isValid()) {
        QTextCursor cursor(line);
        cursor.movePosition(QTextCursor::EndOfBlock);
        // The empty format keeps the part from taking on the look of the text before it.
        cursor.insertText(u" "_s + part.text, {});
    } else {
        AppendLine(part.text, part.transmission);
    }
    m_speed->setText(tr("%1 WPM").arg(qRound(part.speedWpm)));
    m_snr->setText(tr("SNR %1 dB").arg(qRound(part.snrDb)));
    // Other part numbers are shown in this window but not announced, as the signal promises 1 to
    // 3.
    if (part.part >= 1 && part.part <= 3)
        Q_EMIT PartHeard(part.part, part.text);
}

// The readings of parts too faint to report are shown paler: they are what
// was most likely sent, not telemetry.
void ReceiverWindow::OnTransmission(const DecodedTransmission &transmission)
{
    QTextBlock line = LineOf(transmission.transmission);
    if (!line.isValid()) {
        AppendLine(QString(), transmission.transmission); // nothing of it was reported
        line = m_text->document()->lastBlock();
    }
    // Selecting the whole line makes insertText replace the parts gathered so far. The block
    // itself remains, and with it its number.
    QTextCursor cursor(line);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(transmission.text, {});
    QTextCharFormat reading;
    reading.setForeground(palette().color(QPalette::PlaceholderText));
    // Offsets count from the start of the transmission's text, so they fit only after the line was
    // replaced. With the line at position 40, a reading from 5 of length 3 covers 45 to 48.
    for (const auto &[from, length] : transmission.readings) {
        cursor.setPosition(line.position() + int(from));
        cursor.setPosition(line.position() + int(from + length), QTextCursor::KeepAnchor);
        cursor.setCharFormat(reading);
    }
}

void ReceiverWindow::OnFailed(const QString &reason)
{
    SetStatus(reason + u" "_s + tr("Listening has stopped; what was heard and recorded is kept."),
              true);
    UpdateButtons();
}

void ReceiverWindow::SetStatus(const QString &text, bool fault)
{
    m_status->setText(text);
    // Read back by StopListening and by the recording messages; it lasts until a status without
    // fault is set.
    m_status->setProperty("fault", fault);
    m_status->setStyleSheet(fault ? u"color: #b00000; font-weight: bold"_s : QString());
}

QString ReceiverWindow::StatusText() const
{
    return m_status->text();
}

QString ReceiverWindow::HeardText() const
{
    return m_text->toPlainText();
}

void ReceiverWindow::UpdateButtons()
{
    // Input and Start are locked while running, so the device cannot change under the receiver.
    // Auto tune depends on the lock alone.
    const bool running = m_receiver->IsRunning();
    m_start->setEnabled(!running);
    m_stop->setEnabled(running);
    m_record->setEnabled(running);
    m_deviceChooser->setEnabled(!running);
    m_auto->setEnabled(m_receiver->IsLocked());
}

void ReceiverWindow::closeEvent(QCloseEvent *event)
{
    // Closing stops listening: the recording is finished and closed.
    if (m_receiver->IsRunning())
        StopListening();
    event->accept();
}

} // namespace veltrasat
