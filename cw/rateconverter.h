#pragma once

#include <memory>
#include <span>

// Audio at any sample rate brought to the decoder's own. Used by the beacon
// decoder only.
namespace veltrasat::cw {

class RateConverter
{
public:
    // A rate that is not positive and finite counts as the decoder's own.
    explicit RateConverter(double inputRate);
    ~RateConverter();
    RateConverter(const RateConverter &) = delete;
    RateConverter &operator=(const RateConverter &) = delete;

    double InputRate() const { return m_inputRate; }
    // The audio a block of input completes at the decoder's rate, valid
    // until the next call; input at that rate passes as it is. The block is
    // not changed, but liquid-dsp takes it as samples it may write.
    std::span<const float> Convert(std::span<float> block);

private:
    struct Stages;
    double m_inputRate;
    std::unique_ptr<Stages> m_stages;
};

} // namespace veltrasat::cw
