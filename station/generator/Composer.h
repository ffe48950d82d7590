#pragma once
// Writes a short song as a score: a seeded chord progression, a melody built from two motifs
// that return with variations, bass, pads or guitars, arpeggios and drums, all chosen by mood.
// Layout: one intro bar, then two bars per sung phrase, then one closing bar.

#include <cstdint>
#include <vector>

namespace lumora::station {

enum class Mood { Bright, Calm, Sad, Dance, Rock, Folk, Kids, Oriental };

enum class Voice {
    Lead,
    SawLead,
    Bell,
    Flute,
    Pad,
    Guitar,
    Pluck,
    Bass,
    Kick,
    Snare,
    Clap,
    Hat,
    OpenHat
};

struct Note {
    double start = 0;   // seconds from the beginning of the song
    double length = 0;  // seconds the note is held (its release comes after)
    int pitch = 0;      // MIDI note number; ignored by the drums
    float velocity = 1;
    Voice voice = Voice::Lead;
};

struct Score {
    int tempo = 0;  // beats per minute
    double beatSeconds = 0;
    double barSeconds = 0;
    std::vector<Note> notes;
    std::vector<double> phraseStarts;  // seconds; one per sung phrase, in order
    int durationSeconds = 0;           // whole length, release of the last chord included
};

Score Compose(uint64_t seed, Mood mood, int phraseCount);

}  // namespace lumora::station
