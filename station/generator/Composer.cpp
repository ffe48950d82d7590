/*
 * Turns a seed, a mood and a phrase count into a Score of timed notes. StyleOf maps the mood to a
 * tempo range, scale, instruments and drum and bass patterns. Compose then draws tempo, key, a
 * four-chord progression and two motifs with varied copies, all from one Random. A Writer shares
 * that Random, Style and Key and appends notes: accompaniment and drums for every bar first, then
 * one two-bar melody per phrase. Every choice comes from the one Random seeded in Compose, in a
 * fixed order, so reordering any call changes the notes a given seed yields.
 */
#include "station/generator/Composer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "station/generator/Random.h"

namespace lumora::station {

namespace {

enum class Drums { None, Soft, Pop, Four, Rock };
enum class Bass { Whole, Halves, Eighths, Offbeat };

// A mood's musical settings. StyleOf fills them by position, so a new field must go into every
// initializer there in the same place.
struct Style {
    int tempoLow;
    int tempoHigh;
    bool minor;
    bool pentatonic;  // melody on the five-note scale
    Voice lead;
    bool pad;
    bool guitar;
    bool arpeggio;
    Drums drums;
    Bass bass;
    bool longNotes;  // slow rhythms for the melody
};

// Each case lists, in field order: tempo range, minor, pentatonic, lead voice, pad, guitar,
// arpeggio, drums, bass and long notes. The final return is reached only for a value the switch
// does not name.
Style StyleOf(Mood mood) {
    switch (mood) {
        case Mood::Bright:
            return {112,   126,  false,      false,        Voice::Lead, true,
                    false, true, Drums::Pop, Bass::Halves, false};
        case Mood::Calm:
            return {84,    96,   false,       false,       Voice::Bell, true,
                    false, true, Drums::None, Bass::Whole, true};
        case Mood::Sad:
            return {80,    90,   true,        false,       Voice::Lead, true,
                    false, true, Drums::Soft, Bass::Whole, true};
        case Mood::Dance:
            return {124,   128,   true,        false,         Voice::SawLead, true,
                    false, false, Drums::Four, Bass::Offbeat, false};
        case Mood::Rock:
            return {126,  136,   false,       false,         Voice::SawLead, false,
                    true, false, Drums::Rock, Bass::Eighths, false};
        case Mood::Folk:
            return {96,    108,  false,       false,        Voice::Flute, false,
                    false, true, Drums::Soft, Bass::Halves, false};
        case Mood::Kids:
            return {120,   132,  false,      true,         Voice::Bell, false,
                    false, true, Drums::Pop, Bass::Halves, false};
        case Mood::Oriental:
            return {84,    96,   false,       true,        Voice::Flute, true,
                    false, true, Drums::None, Bass::Whole, true};
    }
    return {};
}

// Semitone offsets from the tonic for each scale degree; the minor one is the natural minor.
constexpr std::array<int, 7> kMajor{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kMinor{0, 2, 3, 5, 7, 8, 10};
constexpr std::array<int, 5> kPentatonic{0, 2, 4, 7, 9};

// Chord roots as scale degrees, one chord per bar.
constexpr std::array<std::array<int, 4>, 4> kMajorProgressions{
    {{0, 4, 5, 3}, {0, 5, 3, 4}, {3, 4, 2, 5}, {0, 3, 4, 3}}};
// These degrees index kMinor, so 5 is the chord on the sixth degree, whose root is 8 semitones
// above the tonic.
constexpr std::array<std::array<int, 4>, 3> kMinorProgressions{
    {{0, 5, 2, 6}, {0, 3, 6, 2}, {0, 6, 5, 6}}};

// Two-bar rhythms in eighth notes; a negative entry is a rest.
const std::vector<std::vector<int>> kBusyRhythms{
    {2, 2, 2, 2, 2, 2, 4},        {1, 1, 2, 2, 2, 1, 1, 2, 4}, {1, 1, 1, 1, 2, 2, 2, 2, 4},
    {-1, 1, 2, 2, 2, 2, 2, 2, 2}, {-2, 2, 2, 2, 2, 2, 4},      {3, 1, 2, 2, 3, 1, 4}};
// Every pattern here and in kBusyRhythms sums to 16 eighths, counting rests by their size, which
// is exactly the two bars a phrase gets: 4+2+2+3+1+4 = 16.
const std::vector<std::vector<int>> kLongRhythms{
    {2, 2, 4, 2, 2, 4}, {4, 2, 2, 3, 1, 4}, {3, 1, 2, 2, 3, 1, 4}, {-2, 2, 4, 2, 2, 4}};

// rhythm and steps have equal length, and steps[k] moves the melody into note k. Melody never uses
// the step of the first sounding note or the step of a rest.
struct Motif {
    std::vector<int> rhythm;
    std::vector<int> steps;  // scale steps from one note to the next
    int start = 0;           // offset of the first note from the melody's centre
};

// Maps melody scale degrees to MIDI notes. Degrees count from root, may be negative or span
// several octaves, and wrap every scaleSize degrees. scale and chordScale point into the static
// arrays that Compose picks.
struct Key {
    int root = 0;  // MIDI note of the tonic in the melody's octave
    const int* scale = nullptr;
    int scaleSize = 7;
    const int* chordScale = nullptr;  // seven-note scale the chords are built on

    int Pitch(int degree) const {
        // floor keeps negative degrees right. In a pentatonic scale, degree -1 gives octave -1 and
        // index 4, so root - 12 + 9; in major, degree 9 gives octave 1 and index 2, so root + 16.
        const int octave = static_cast<int>(std::floor(static_cast<double>(degree) / scaleSize));
        const int index = degree - octave * scaleSize;
        return root + 12 * octave + scale[index];
    }
    // Pitch classes (relative to the tonic) of the triad on a scale degree.
    std::array<int, 3> Triad(int degree) const {
        // Stacks thirds on the seven-note scale whatever the melody scale is, so degree 4 in major
        // gives {7, 11, 2}.
        return {chordScale[degree % 7], chordScale[(degree + 2) % 7], chordScale[(degree + 4) % 7]};
    }
};

bool InChord(const Key& key, int pitch, const std::array<int, 3>& triad) {
    // The double modulo keeps the class in 0..11 when the pitch lies below the root: root - 3
    // gives -3, then 9.
    const int pitchClass = ((pitch - key.root) % 12 + 12) % 12;
    return std::find(triad.begin(), triad.end(), pitchClass) != triad.end();
}

// The melody degree nearest to `degree` whose note belongs to the chord.
int NearestChordDegree(const Key& key, int degree, const std::array<int, 3>& triad) {
    // Searches outward for up to three degrees, lower side first at each distance, so ties go
    // down. Example in major with chord V {7, 11, 2}: degree 9 (class 4) fails and degree 8 (class
    // 2) is returned. When nothing within three matches, the degree is kept.
    for (int distance = 0; distance < 4; ++distance) {
        if (InChord(key, key.Pitch(degree - distance), triad)) return degree - distance;
        if (InChord(key, key.Pitch(degree + distance), triad)) return degree + distance;
    }
    return degree;
}

Motif MakeMotif(Random& random, const Style& style) {
    const auto& rhythms = style.longNotes ? kLongRhythms : kBusyRhythms;
    Motif motif;
    motif.rhythm = rhythms[random.Below(static_cast<int>(rhythms.size()))];
    // Steps of one either way are twice as likely as a repeated note or a leap of two.
    static constexpr std::array<int, 7> kSteps{-2, -1, -1, 0, 1, 1, 2};
    // One step is drawn per rhythm entry, rests included, so steps stays index-aligned with
    // rhythm.
    for (size_t i = 0; i < motif.rhythm.size(); ++i)
        motif.steps.push_back(kSteps[random.Below(7)]);
    motif.start = random.Between(-2, 2);
    return motif;
}

// Redraws one or two steps uniformly from -2..2 instead of from the weighted table, and can pick
// the same index twice. The rhythm is kept, so the varied motif still fills two bars.
Motif Vary(Random& random, Motif motif) {
    for (int changes = random.Between(1, 2); changes > 0; --changes) {
        motif.steps[random.Below(static_cast<int>(motif.steps.size()))] = random.Between(-2, 2);
    }
    return motif;
}

// Holds references to the Random, Style and Key, which must outlive it; in Compose they are locals
// declared earlier. Its draws continue Compose's random sequence.
class Writer {
public:
    Writer(Random& random, const Style& style, const Key& key, double beat)
        : random_(random), style_(style), key_(key), beat_(beat) {}

    // Notes are kept in call order, not sorted by start time; Compose moves them out at the end.
    std::vector<Note> notes;

    void Add(double start, double length, int pitch, float velocity, Voice voice) {
        notes.push_back({start, length, pitch, velocity, voice});
    }

    void Melody(const Motif& motif, double start, const std::array<int, 3>& firstChord,
                const std::array<int, 3>& secondChord, bool lastPhrase) {
        // Around the fifth above middle C's octave: over the pads, under a shriek.
        const int centre = key_.scaleSize + key_.scaleSize / 2;
        // With seven notes the window is centre 10, low 6, high 17; with five it is centre 7, low
        // 4, high 12.
        const int low = centre - key_.scaleSize / 2 - 1;
        const int high = centre + key_.scaleSize;
        int degree = centre + motif.start;
        int eighth = 0;
        int index = 0;
        const int count = static_cast<int>(motif.rhythm.size());
        for (int k = 0; k < count; ++k) {
            const int length = motif.rhythm[k];
            // A rest only advances the clock; it takes no step and writes no note.
            if (length < 0) {
                eighth -= length;
                continue;
            }
            // Eighths 0..7 are the phrase's first bar and 8..15 its second, each with its own
            // chord.
            const auto& chord = eighth < 8 ? firstChord : secondChord;
            if (index > 0) degree += motif.steps[k];
            // A step past an edge is reflected back: degree 4 with low 6 becomes 8, and degree 19
            // with high 17 becomes 15.
            if (degree < low) degree = low + (low - degree);
            if (degree > high) degree = high - (degree - high);
            // Only the first note, notes on beats one and three (eighths 0, 4, 8, 12) and the last
            // note are pulled onto a chord tone.
            if (index == 0 || eighth % 4 == 0 || k == count - 1) {
                degree = NearestChordDegree(key_, degree, chord);
            }
            // Rounds to the nearest multiple of scaleSize. In a seven-note scale, degree 12 gives
            // 12/7 = 1.71, which rounds to 2, so degree 14.
            if (lastPhrase && k == count - 1) {
                // End the song on the tonic nearest to where the melody is.
                degree =
                    static_cast<int>(std::lround(static_cast<double>(degree) / key_.scaleSize)) *
                    key_.scaleSize;
            }
            // Each note sounds for 92% of its written length, so repeated pitches stay separate.
            // Notes on beats one and three play at 1.0, the others at 0.8.
            const double noteStart = start + eighth * beat_ / 2;
            Add(noteStart, length * beat_ / 2 * 0.92, key_.Pitch(degree),
                0.8f + 0.2f * (eighth % 4 == 0), style_.lead);
            eighth += length;
            ++index;
        }
    }

    // Writes one bar on the triad of chordDegree: a pad whenever the style has one and in every
    // closing bar, guitar and arpeggio only outside the closing bar, then the bass.
    void Harmony(double start, int chordDegree, bool intro, bool closing) {
        const auto triad = key_.Triad(chordDegree);
        const int tonic = key_.root - 12;  // chords sit an octave below the melody
        const double bar = beat_ * 4;
        if (style_.pad || closing) {
            for (int pitchClass : triad) {
                int pitch = tonic + pitchClass;
                // Each tone is folded into 55..66, a twelve-semitone window, so each pitch class
                // lands exactly once. The closing pad lasts 1.6 bars and rings past the last bar.
                while (pitch < 55)
                    pitch += 12;
                while (pitch > 66)
                    pitch -= 12;
                Add(start, closing ? bar * 1.6 : bar, pitch, 0.7f, Voice::Pad);
            }
        }
        // The bass root is the chord root's pitch class placed in 36..47.
        const int bassPitch = 36 + ((tonic + triad[0]) % 12 + 12) % 12;
        // Eighth-note chords of root, fifth and octave, starting an octave above the bass and
        // accented on the on-beats.
        if (style_.guitar && !closing) {
            for (int e = 0; e < 8; ++e) {
                const float accent = e % 2 == 0 ? 1.0f : 0.75f;
                for (int interval : {0, 7, 12}) {
                    Add(start + e * beat_ / 2, beat_ / 2 * 0.9, bassPitch + 12 + interval, accent,
                        Voice::Guitar);
                }
            }
        }
        if (style_.arpeggio && !closing) {
            // Eight eighths step through root, third, fifth, octave, fifth, third, root, third.
            const std::array<int, 6> order{0, 1, 2, 3, 2, 1};
            int base = tonic + triad[0];
            while (base < 60)
                base += 12;
            for (int e = 0; e < 8; ++e) {
                const int step = order[e % 6];
                const int pitchClass = step == 3 ? triad[0] + 12 : triad[step];
                // Tones whose class is below the root's are raised an octave so the line rises
                // from the root. For V in major, {7, 11, 2}, the fifth plays at base - 7 + 2 + 12
                // = base + 7. The intro bar, which has no melody, plays louder.
                const int pitch = base - triad[0] + pitchClass + (pitchClass < triad[0] ? 12 : 0);
                Add(start + e * beat_ / 2, beat_ / 2, pitch, intro ? 0.6f : 0.45f, Voice::Pluck);
            }
        }
        Bassline(start, bassPitch, closing);
    }

    void Bassline(double start, int pitch, bool closing) {
        const double bar = beat_ * 4;
        // The closing bar holds a single root for 1.5 bars instead of the pattern.
        if (closing) {
            Add(start, bar * 1.5, pitch, 0.9f, Voice::Bass);
            return;
        }
        switch (style_.bass) {
            case Bass::Whole:
                Add(start, bar * 0.95, pitch, 0.9f, Voice::Bass);
                break;
            case Bass::Halves:
                Add(start, beat_ * 1.9, pitch, 0.95f, Voice::Bass);
                // The second half note jumps up a fifth when Chance(0.3) comes up.
                Add(start + 2 * beat_, beat_ * 1.9, pitch + (random_.Chance(0.3) ? 7 : 0), 0.85f,
                    Voice::Bass);
                break;
            case Bass::Eighths:
                for (int e = 0; e < 8; ++e)
                    Add(start + e * beat_ / 2, beat_ / 2 * 0.8, pitch, 0.85f, Voice::Bass);
                break;
            case Bass::Offbeat:
                // A short root on each beat and the octave above it on the offbeat.
                for (int b = 0; b < 4; ++b) {
                    Add(start + b * beat_, beat_ * 0.3, pitch, 0.9f, Voice::Bass);
                    Add(start + b * beat_ + beat_ / 2, beat_ * 0.4, pitch + 12, 0.7f, Voice::Bass);
                }
                break;
        }
    }

    // Pitch is 0 because the drum voices ignore it. The closing bar gets one kick unless the style
    // has no drums. Most patterns skip the backbeat in the intro bar but keep the hats.
    void Drumbar(double start, bool intro, bool closing) {
        if (closing) {
            if (style_.drums != Drums::None) Add(start, 0.3, 0, 1.0f, Voice::Kick);
            return;
        }
        // Turns a beat position within the bar into seconds.
        auto at = [&](double beats) { return start + beats * beat_; };
        switch (style_.drums) {
            case Drums::None:
                break;
            case Drums::Soft:
                if (!intro) Add(at(0), 0.3, 0, 0.6f, Voice::Kick);
                for (int b = 0; b < 4; ++b)
                    Add(at(b), 0.05, 0, 0.5f, Voice::Hat);
                break;
            case Drums::Pop:
                for (int e = 0; e < 8; ++e)
                    Add(at(e * 0.5), 0.05, 0, e % 2 ? 0.45f : 0.7f, Voice::Hat);
                if (intro) break;
                Add(at(0), 0.3, 0, 1.0f, Voice::Kick);
                Add(at(2), 0.3, 0, 0.9f, Voice::Kick);
                // Chance(0.4) adds an extra kick on the offbeat after beat three.
                if (random_.Chance(0.4)) Add(at(2.5), 0.3, 0, 0.7f, Voice::Kick);
                Add(at(1), 0.2, 0, 0.9f, Voice::Snare);
                Add(at(3), 0.2, 0, 0.9f, Voice::Snare);
                break;
            case Drums::Four:
                // A kick on every beat, an open hat on each offbeat, and closed hats on the
                // sixteenths in between.
                for (int b = 0; b < 4; ++b) {
                    Add(at(b), 0.3, 0, 1.0f, Voice::Kick);
                    Add(at(b + 0.5), 0.2, 0, 0.7f, Voice::OpenHat);
                    Add(at(b + 0.25), 0.05, 0, 0.35f, Voice::Hat);
                    Add(at(b + 0.75), 0.05, 0, 0.35f, Voice::Hat);
                }
                if (intro) break;
                Add(at(1), 0.2, 0, 0.8f, Voice::Clap);
                Add(at(3), 0.2, 0, 0.8f, Voice::Clap);
                break;
            case Drums::Rock:
                for (int e = 0; e < 8; ++e)
                    Add(at(e * 0.5), 0.05, 0, e % 2 ? 0.6f : 0.85f, Voice::Hat);
                // In Rock the kicks also play in the intro; only the snares wait.
                Add(at(0), 0.3, 0, 1.0f, Voice::Kick);
                Add(at(1.5), 0.3, 0, 0.8f, Voice::Kick);
                Add(at(2), 0.3, 0, 1.0f, Voice::Kick);
                if (intro) break;
                Add(at(1), 0.2, 0, 1.0f, Voice::Snare);
                Add(at(3), 0.2, 0, 1.0f, Voice::Snare);
                break;
        }
    }

private:
    Random& random_;
    const Style& style_;
    const Key& key_;
    double beat_;
};

}  // namespace

Score Compose(uint64_t seed, Mood mood, int phraseCount) {
    Random random(seed);
    const Style style = StyleOf(mood);
    Score score;
    // Tempo is drawn first. Key, progression, motifs and variations follow, then the per-bar
    // chances in the accompaniment loop.
    score.tempo = random.Between(style.tempoLow, style.tempoHigh);
    // At 120 bpm a beat is 0.5 s and a bar is 2 s.
    score.beatSeconds = 60.0 / score.tempo;
    score.barSeconds = score.beatSeconds * 4;

    Key key;
    key.root = 60 + random.Between(-4, 5);
    key.chordScale = style.minor ? kMinor.data() : kMajor.data();
    // A pentatonic melody shares the tonic, while the chords stay on the seven-note scale of the
    // same mode.
    key.scale = style.pentatonic ? kPentatonic.data() : key.chordScale;
    key.scaleSize = style.pentatonic ? 5 : 7;
    // The melody runs an octave above the tonic; keep it in a singable range.
    key.root -= 12;

    const std::array<int, 4> progression =
        style.minor ? kMinorProgressions[random.Below(static_cast<int>(kMinorProgressions.size()))]
                    : kMajorProgressions[random.Below(static_cast<int>(kMajorProgressions.size()))];

    const Motif motifA = MakeMotif(random, style);
    const Motif motifB = MakeMotif(random, style);
    const Motif variedA = Vary(random, motifA);
    const Motif variedB = Vary(random, motifB);
    // Phrases cycle through A, B, A', B', and the last phrase always takes A' instead.
    const std::array<const Motif*, 4> plan{&motifA, &motifB, &variedA, &variedB};

    Writer writer(random, style, key, score.beatSeconds);
    // One intro bar, two bars per phrase and one closing bar, so five phrases give 12 bars.
    const int bars = 2 * phraseCount + 2;
    for (int bar = 0; bar < bars; ++bar) {
        const double start = bar * score.barSeconds;
        const bool intro = bar == 0;
        const bool closing = bar == bars - 1;
        // Intro and closing rest on the tonic chord. Any bar n in between takes progression[(n -
        // 1) % 4], so the progression restarts every four bars.
        const int chord = intro || closing ? 0 : progression[(bar - 1) % 4];
        writer.Harmony(start, chord, intro, closing);
        writer.Drumbar(start, intro, closing);
    }
    for (int phrase = 0; phrase < phraseCount; ++phrase) {
        // Phrase p spans bars 1 + 2p and 2 + 2p and is given the same two chords that Harmony used
        // for those bars.
        const int firstBar = 1 + 2 * phrase;
        const double start = firstBar * score.barSeconds;
        const bool last = phrase == phraseCount - 1;
        const Motif& motif = last ? variedA : *plan[phrase % 4];
        writer.Melody(motif, start, key.Triad(progression[(firstBar - 1) % 4]),
                      key.Triad(progression[firstBar % 4]), last);
        score.phraseStarts.push_back(start);
    }
    score.notes = std::move(writer.notes);
    // The closing chord rings on for a moment after its bar.
    score.durationSeconds = static_cast<int>(std::ceil(bars * score.barSeconds + 1.5));
    return score;
}

}  // namespace lumora::station
