/*
 * Renders a Score to stereo floats in four passes over one Mixer. Render sizes the buffers, Voices
 * adds each note into left, right and a mono send bus, Echo runs the send through a ping-pong
 * delay into both channels, and Master scales to a 0.89 peak and fades the ends. Master runs last
 * so the echo counts toward the peak. One Random, seeded once, supplies noise to every note in
 * score order, so the same score and seed repeat exactly.
 */
#include "station/generator/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "station/generator/Random.h"

namespace lumora::station {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

double Frequency(int pitch) {
    return 440.0 * std::pow(2.0, (pitch - 69) / 12.0);
}

// Attack, decay, sustain level, release; `held` is how long the key is down.
struct Envelope {
    double attack, decay, sustain, release;

    // With the Lead envelope (0.015, 0.12, 0.75), t = 0.075 s lies halfway through the decay and
    // gives 1 − 0.25 × 0.5 = 0.875.
    double At(double t, double held) const {
        double level;
        if (t < attack) {
            level = t / attack;
        } else if (t < attack + decay) {
            level = 1 - (1 - sustain) * (t - attack) / decay;
        } else {
            level = sustain;
        }
        // After the key is let go, the level is scaled down linearly from whatever phase it was
        // in, reaching zero at held + release, which is exactly where the voices stop rendering.
        if (t > held) level *= std::max(0.0, 1 - (t - held) / release);
        return level;
    }
};

// A saw with its step smoothed (PolyBLEP), so high notes do not alias into hiss.
double Saw(double phase, double step) {
    // Within one step of the wrap, the correction makes both sides meet in the middle: at phase 0
    // the naive −1 becomes 0, and just below 1 the naive 1 becomes 0 too.
    double value = 2 * phase - 1;
    if (phase < step) {
        const double t = phase / step;
        value -= t + t - t * t - 1;
    } else if (phase > 1 - step) {
        const double t = (phase - 1) / step;
        value -= t * t + t + t + 1;
    }
    return value;
}

struct Lowpass {
    double coefficient;
    double state = 0;
    // One-pole smoothing: at 2400 Hz and a 44100 Hz rate the coefficient is 1 − exp(−0.342) ≈
    // 0.29. State carries from call to call, so each signal needs its own Lowpass.
    Lowpass(double cutoff, int rate) : coefficient(1 - std::exp(-kTwoPi * cutoff / rate)) {}
    double operator()(double input) { return state += coefficient * (input - state); }
};

class Mixer {
public:
    Mixer(size_t length, int rate) : left(length), right(length), send(length), rate_(rate) {}

    std::vector<float> left;
    std::vector<float> right;
    std::vector<float> send;  // mono feed of the echo

    int rate() const { return rate_; }
    size_t size() const { return left.size(); }

    // pan -1 (left) .. 1 (right), equal power.
    void Add(size_t index, double value, double pan, double echo = 0) {
        // Samples past the end of the song are dropped, so a note that runs over is cut off.
        if (index >= left.size()) return;
        // Pan −1 gives angle 0 (all left), 0 gives π/4 (0.707 each side) and 1 gives π/2; cos² +
        // sin² = 1 keeps the power constant. The send gets the unpanned value times echo.
        const double angle = (pan + 1) * std::numbers::pi / 4;
        left[index] += static_cast<float>(value * std::cos(angle));
        right[index] += static_cast<float>(value * std::sin(angle));
        send[index] += static_cast<float>(value * echo);
    }

private:
    int rate_;
};

class Voices {
public:
    Voices(Mixer& mixer, uint64_t seed) : mixer_(mixer), random_(seed) {}

    void Play(const Note& note) {
        const size_t first = static_cast<size_t>(note.start * mixer_.rate());
        switch (note.voice) {
            case Voice::Lead:
                Lead(note, first);
                break;
            case Voice::SawLead:
                SawLead(note, first);
                break;
            case Voice::Bell:
                Bell(note, first);
                break;
            case Voice::Flute:
                Flute(note, first);
                break;
            case Voice::Pad:
                Pad(note, first);
                break;
            case Voice::Guitar:
                Guitar(note, first);
                break;
            case Voice::Pluck:
                Pluck(note, first);
                break;
            case Voice::Bass:
                Bass(note, first);
                break;
            case Voice::Kick:
                Kick(note, first);
                break;
            case Voice::Snare:
                Snare(note, first);
                break;
            case Voice::Clap:
                Clap(note, first);
                break;
            case Voice::Hat:
                // Both hats fall to exp(−3.3) ≈ 0.037 at their end (55 × 0.06 = 11 × 0.3 = 3.3)
                // before the 10 ms taper.
                Hat(note, first, 55, 0.06);
                break;
            case Voice::OpenHat:
                Hat(note, first, 11, 0.3);
                break;
        }
    }

private:
    size_t Samples(double seconds) const { return static_cast<size_t>(seconds * mixer_.rate()); }
    double Time(size_t i) const { return static_cast<double>(i) / mixer_.rate(); }

    void Lead(const Note& note, size_t first) {
        const Envelope envelope{0.015, 0.12, 0.75, 0.15};
        const double frequency = Frequency(note.pitch);
        double phase = 0;
        // Rendering length + release lets the envelope reach zero. Phase is accumulated rather
        // than taken from t, so the changing vibrato pitch never makes the wave jump.
        for (size_t i = 0, n = Samples(note.length + envelope.release); i < n; ++i) {
            const double t = Time(i);
            // The vibrato is ±0.4 % pitch at 5.5 Hz, faded in over the first 0.3 s.
            const double vibrato = 0.004 * std::sin(kTwoPi * 5.5 * t) * std::min(1.0, t / 0.3);
            phase += frequency * (1 + vibrato) / mixer_.rate();
            const double x = kTwoPi * phase;
            const double value = std::sin(x) + 0.25 * std::sin(2 * x) + 0.1 * std::sin(3 * x);
            mixer_.Add(first + i, 0.22 * note.velocity * envelope.At(t, note.length) * value, 0,
                       0.35);
        }
    }

    void SawLead(const Note& note, size_t first) {
        const Envelope envelope{0.005, 0.1, 0.8, 0.1};
        const double frequency = Frequency(note.pitch);
        // Starting half a cycle apart keeps the two saws from wrapping together; 1.004 and 0.996
        // detune them about 7 cents each way.
        double phaseA = 0, phaseB = 0.5;
        Lowpass filter(2400, mixer_.rate());
        for (size_t i = 0, n = Samples(note.length + envelope.release); i < n; ++i) {
            const double stepA = frequency * 1.004 / mixer_.rate();
            const double stepB = frequency * 0.996 / mixer_.rate();
            phaseA = std::fmod(phaseA + stepA, 1.0);
            phaseB = std::fmod(phaseB + stepB, 1.0);
            const double value = filter(0.5 * (Saw(phaseA, stepA) + Saw(phaseB, stepB)));
            mixer_.Add(first + i, 0.2 * note.velocity * envelope.At(Time(i), note.length) * value,
                       0, 0.3);
        }
    }

    // Two-operator FM with an inharmonic ratio: a bright strike that mellows as it rings.
    void Bell(const Note& note, size_t first) {
        const double frequency = Frequency(note.pitch);
        const double ring = note.length + 0.8;
        for (size_t i = 0, n = Samples(ring); i < n; ++i) {
            const double t = Time(i);
            // The modulation index starts at 2.5 and is down to 2.5 × e⁻² ≈ 0.34 after 0.5 s, so
            // the overtones fade sooner than the note.
            const double index = 2.5 * std::exp(-t * 4);
            const double value =
                std::sin(kTwoPi * frequency * t + index * std::sin(kTwoPi * 3.5 * frequency * t));
            // The level has a 3 ms attack ramp, an exponential decay and a 50 ms linear taper that
            // reaches zero at ring, regardless of key release.
            const double level =
                std::min(1.0, t / 0.003) * std::exp(-t * 2.2) * std::min(1.0, (ring - t) / 0.05);
            mixer_.Add(first + i, 0.24 * note.velocity * level * value, 0.1, 0.3);
        }
    }

    void Flute(const Note& note, size_t first) {
        const Envelope envelope{0.08, 0.1, 0.85, 0.12};
        const double frequency = Frequency(note.pitch);
        double phase = 0;
        // Breath noise draws from the shared random_, so a flute note's noise depends on how much
        // noise earlier notes used.
        Lowpass breath(3000, mixer_.rate());
        for (size_t i = 0, n = Samples(note.length + envelope.release); i < n; ++i) {
            const double t = Time(i);
            const double vibrato =
                0.006 * std::sin(kTwoPi * 5 * t) * std::clamp((t - 0.2) / 0.3, 0.0, 1.0);
            phase += frequency * (1 + vibrato) / mixer_.rate();
            const double x = kTwoPi * phase;
            const double value =
                std::sin(x) + 0.15 * std::sin(2 * x) + 0.25 * breath(random_.Noise());
            mixer_.Add(first + i, 0.24 * note.velocity * envelope.At(t, note.length) * value, -0.05,
                       0.35);
        }
    }

    // Two saws a few cents apart, one to each side: a wide, slow chord bed.
    void Pad(const Note& note, size_t first) {
        const Envelope envelope{0.35, 0.3, 0.8, 0.6};
        const double frequency = Frequency(note.pitch);
        double phaseL = 0, phaseR = 0.3;
        Lowpass filterL(1400, mixer_.rate()), filterR(1400, mixer_.rate());
        for (size_t i = 0, n = Samples(note.length + envelope.release); i < n; ++i) {
            const double stepL = frequency * 1.006 / mixer_.rate();
            const double stepR = frequency * 0.994 / mixer_.rate();
            phaseL = std::fmod(phaseL + stepL, 1.0);
            phaseR = std::fmod(phaseR + stepR, 1.0);
            // Pads add nothing to the echo send, since Add's echo defaults to 0.
            const double level = 0.06 * note.velocity * envelope.At(Time(i), note.length);
            mixer_.Add(first + i, level * filterL(Saw(phaseL, stepL)), -0.8);
            mixer_.Add(first + i, level * filterR(Saw(phaseR, stepR)), 0.8);
        }
    }

    void Guitar(const Note& note, size_t first) {
        const double frequency = Frequency(note.pitch);
        double phaseA = 0, phaseB = 0.25;
        Lowpass filter(3500, mixer_.rate());
        // The extra 0.04 s matches the 40 ms taper below, so the sound reaches zero just as
        // rendering stops.
        const double ring = note.length + 0.04;
        for (size_t i = 0, n = Samples(ring); i < n; ++i) {
            const double t = Time(i);
            const double stepA = frequency * 1.003 / mixer_.rate();
            const double stepB = frequency * 0.997 / mixer_.rate();
            phaseA = std::fmod(phaseA + stepA, 1.0);
            phaseB = std::fmod(phaseB + stepB, 1.0);
            // Two saws sum to at most ±2; tanh(3x) soft-clips that into ±1 for the overdrive.
            const double driven = std::tanh(3 * (Saw(phaseA, stepA) + Saw(phaseB, stepB)));
            const double level = std::min(1.0, t / 0.003) * (0.4 + 0.6 * std::exp(-t * 6)) *
                                 std::min(1.0, (ring - t) / 0.04);
            // Odd pitches sit left and even ones right.
            mixer_.Add(first + i, 0.05 * note.velocity * level * filter(driven),
                       note.pitch % 2 ? -0.5 : 0.5);
        }
    }

    // Karplus-Strong: a burst of noise circulating in a delay line as long as one period.
    void Pluck(const Note& note, size_t first) {
        // The period is in whole samples, at least 2: pitch 69 at 44100 Hz is 100.2 samples,
        // truncated to 100, which sounds at 441 Hz.
        const size_t period = std::max<size_t>(2, Samples(1.0 / Frequency(note.pitch)));
        std::vector<double> line(period);
        Lowpass soften(4000, mixer_.rate());
        for (double& value : line)
            value = soften(random_.Noise());
        const double ring = note.length + 0.6;
        size_t position = 0;
        for (size_t i = 0, n = Samples(ring); i < n; ++i) {
            const size_t next = (position + 1) % period;
            const double value = line[position];
            // Averaging each sample with the next dulls the loop on every pass, and 0.996 makes it
            // die away; the value is read before it is overwritten.
            line[position] = 0.996 * 0.5 * (line[position] + line[next]);
            position = next;
            // There is only a 50 ms taper at the end; the attack is the noise burst itself.
            const double level = std::min(1.0, (ring - Time(i)) / 0.05);
            mixer_.Add(first + i, 0.2 * note.velocity * level * value, -0.4, 0.2);
        }
    }

    void Bass(const Note& note, size_t first) {
        const Envelope envelope{0.005, 0.15, 0.65, 0.08};
        const double frequency = Frequency(note.pitch);
        double phase = 0;
        Lowpass filter(600, mixer_.rate());
        const double step = frequency / mixer_.rate();
        for (size_t i = 0, n = Samples(note.length + envelope.release); i < n; ++i) {
            phase = std::fmod(phase + step, 1.0);
            // A sine plus a quieter saw filtered at 600 Hz gives the bass some edge; step is fixed
            // because the bass has no vibrato.
            const double value = std::sin(kTwoPi * phase) + 0.35 * filter(Saw(phase, step));
            mixer_.Add(first + i, 0.3 * note.velocity * envelope.At(Time(i), note.length) * value,
                       0);
        }
    }

    // A sine falling in pitch, with a short click at the start.
    void Kick(const Note& note, size_t first) {
        double phase = 0;
        // Drums keep fixed lengths (0.35 s here), whatever note.length says.
        for (size_t i = 0, n = Samples(0.35); i < n; ++i) {
            const double t = Time(i);
            // Pitch sweeps from 138 Hz down toward 48 Hz; after 0.1 s it is 48 + 90 × e⁻³ ≈ 52.5
            // Hz.
            phase += (48 + 90 * std::exp(-t * 30)) / mixer_.rate();
            const double click = t < 0.004 ? 0.3 * random_.Noise() : 0;
            mixer_.Add(first + i,
                       0.5 * note.velocity * (std::exp(-t * 8) * std::sin(kTwoPi * phase) + click),
                       0);
        }
    }

    void Snare(const Note& note, size_t first) {
        Lowpass body(1500, mixer_.rate());
        for (size_t i = 0, n = Samples(0.25); i < n; ++i) {
            const double t = Time(i);
            const double noise = random_.Noise();
            // Noise minus its 1500 Hz lowpass leaves the part above it, which acts as a simple
            // highpass.
            const double bright = noise - body(noise);
            // A 185 Hz sine adds the body and dies slightly faster than the noise.
            const double value = 0.6 * std::exp(-t * 18) * bright +
                                 0.4 * std::exp(-t * 25) * std::sin(kTwoPi * 185 * t);
            mixer_.Add(first + i, 0.3 * note.velocity * value, 0.1);
        }
    }

    void Clap(const Note& note, size_t first) {
        Lowpass body(1000, mixer_.rate());
        for (size_t i = 0, n = Samples(0.2); i < n; ++i) {
            const double t = Time(i);
            const double noise = random_.Noise();
            const double bright = noise - body(noise);
            // Three quick slaps, then the room.
            const double slap = std::exp(-std::fmod(std::min(t, 0.03), 0.01) * 300);
            // From 30 ms on, the room decays from full level at a rate of 20 per second.
            const double level = t < 0.03 ? slap : std::exp(-(t - 0.03) * 20);
            mixer_.Add(first + i, 0.22 * note.velocity * level * bright, -0.1);
        }
    }

    void Hat(const Note& note, size_t first, double decay, double length) {
        Lowpass body(7000, mixer_.rate());
        for (size_t i = 0, n = Samples(length); i < n; ++i) {
            const double t = Time(i);
            const double noise = random_.Noise();
            const double level = std::exp(-t * decay) * std::min(1.0, (length - t) / 0.01);
            mixer_.Add(first + i, 0.12 * note.velocity * level * (noise - body(noise)), 0.35);
        }
    }

    Mixer& mixer_;
    Random random_;
};

// Ping-pong echo of the send bus, three-quarters of a beat apart, darker with each repeat.
void Echo(Mixer& mixer, double beatSeconds) {
    // A 0.5 s beat at 44100 Hz gives 0.375 × 44100 = 16537 samples.
    const size_t delay = static_cast<size_t>(0.75 * beatSeconds * mixer.rate());
    if (delay == 0) return;
    std::vector<float> lineL(delay), lineR(delay);
    Lowpass darkL(3000, mixer.rate()), darkR(3000, mixer.rate());
    size_t position = 0;
    for (size_t i = 0; i < mixer.size(); ++i) {
        // position holds the oldest sample, so it is read before being replaced.
        const double outL = lineL[position];
        const double outR = lineR[position];
        // Only the left line takes the send, and each line is fed from the other's darkened output
        // at 0.38. Repeats therefore go left, right, left and so on, each 0.38 times the last and
        // lowpassed at 3000 Hz again.
        lineL[position] = static_cast<float>(mixer.send[i] + 0.38 * darkR(outR));
        lineR[position] = static_cast<float>(0.38 * darkL(outL));
        position = (position + 1) % delay;
        // Echoes are mixed in at 0.3, and any tail past the song's end is lost.
        mixer.left[i] += static_cast<float>(0.3 * outL);
        mixer.right[i] += static_cast<float>(0.3 * outR);
    }
}

void Master(Mixer& mixer) {
    float peak = 0;
    for (size_t i = 0; i < mixer.size(); ++i) {
        peak = std::max({peak, std::abs(mixer.left[i]), std::abs(mixer.right[i])});
    }
    // 0.89 is about −1 dBFS (20 log₁₀ 0.89 ≈ −1.0); a silent mix keeps a gain of 1.
    const double gain = peak > 0 ? 0.89 / peak : 1;
    const size_t fadeIn = static_cast<size_t>(0.01 * mixer.rate());
    const size_t fadeOut = std::min(mixer.size(), static_cast<size_t>(1.5 * mixer.rate()));
    for (size_t i = 0; i < mixer.size(); ++i) {
        double level = gain;
        if (i < fadeIn) level *= static_cast<double>(i) / fadeIn;
        // left counts down from size to 1, so the last sample is scaled by 1/fadeOut rather than
        // 0; at 44100 Hz that is 1/66150.
        const size_t left = mixer.size() - i;
        if (left < fadeOut) level *= static_cast<double>(left) / fadeOut;
        mixer.left[i] = static_cast<float>(mixer.left[i] * level);
        mixer.right[i] = static_cast<float>(mixer.right[i] * level);
    }
}

}  // namespace

Audio Render(const Score& score, uint64_t seed, int sampleRate) {
    // durationSeconds is cut to whole seconds before multiplying: 61.7 s at 44100 Hz gives 61 ×
    // 44100 = 2690100 samples.
    Mixer mixer(static_cast<size_t>(score.durationSeconds) * sampleRate, sampleRate);
    Voices voices(mixer, seed);
    for (const Note& note : score.notes)
        voices.Play(note);
    Echo(mixer, score.beatSeconds);
    Master(mixer);
    Audio audio;
    audio.sampleRate = sampleRate;
    audio.left = std::move(mixer.left);
    audio.right = std::move(mixer.right);
    return audio;
}

}  // namespace lumora::station
