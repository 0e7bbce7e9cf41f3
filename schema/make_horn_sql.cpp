// Writes the SQL that stores the end-of-play horn: one second of a two-tone horn as 8-bit mono
// WAV at 8000 Hz, built here so that no sound file has to be shipped or fetched.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

static void put32(std::vector<uint8_t>& b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); }
static void put16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_horn_sql OUT.sql\n");
        return 2;
    }
    const uint32_t rate = 8000, samples = rate;   // one second
    std::vector<uint8_t> wav;
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    put32(wav, 36 + samples);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(wav, 16); put16(wav, 1); put16(wav, 1); put32(wav, rate); put32(wav, rate); put16(wav, 1); put16(wav, 8);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    put32(wav, samples);
    const double pi = 3.14159265358979323846;
    for (uint32_t i = 0; i < samples; ++i) {
        double t = double(i) / rate;
        double envelope = std::min(1.0, std::min(t, 1.0 - t) * 20.0);   // no clicks at start and end
        double s = 0.5 * std::sin(2 * pi * 440 * t) + 0.3 * std::sin(2 * pi * 554 * t);
        s += 0.15 * (std::fmod(t * 220, 1.0) < 0.5 ? 1 : -1);            // a little buzz, as a horn has
        wav.push_back(uint8_t(128 + 110 * envelope * s / 0.95));
    }
    std::string hex;
    static const char* digits = "0123456789ABCDEF";
    for (uint8_t c : wav) { hex += digits[c >> 4]; hex += digits[c & 15]; }
    FILE* f = std::fopen(argv[1], "w");
    if (!f)
        return 1;
    std::fprintf(f, "-- generated: the end-of-play horn of each court\n");
    std::fprintf(f, "update optionen set SpielendetonBlob = x'%s', SpielendetonBlob2 = x'%s', SpielendetonBlob3 = x'%s';\ncommit;\n",
                 hex.c_str(), hex.c_str(), hex.c_str());
    return std::fclose(f) == 0 ? 0 : 1;
}
