/*
 * Turns WAV bytes into samples of one fixed output format and pushes them into SDL's queue, so no
 * audio callback reads the data held here. All functions share one State: initialise must succeed
 * before a stream can be made, and shutdown drops them all, so a stream exists only while a device
 * is open. Playing queues a copy of the rest of a stream, scaled by the current volume; the stored
 * samples stay unchanged and can be played again.
 */
#include "platform/audio.h"
#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <map>

namespace platform::audio {

namespace {

struct Stream {
    QByteArray pcm;        // decoded, in the output's format
    qint64 position = 0;   // bytes into pcm
};

struct State {
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec spec{};
    float volume = 1.0f;
    Handle next = 1;
    std::map<Handle, Stream> streams;
    QByteArray error;
};

State& state()
{
    static State s;
    return s;
}

// 4 for 16-bit stereo. Before the first open spec is zero and so is the result, which the callers
// use as a divisor; they get here only with an open device.
int frameBytes()
{
    const SDL_AudioSpec& spec = state().spec;
    return int(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
}

// 16-bit samples of the output scaled by the master volume.
QByteArray scaled(const QByteArray& pcm, float volume)
{
    if (volume >= 1.0f)
        return pcm;
    QByteArray out(pcm.size(), Qt::Uninitialized);
    const qsizetype n = pcm.size() / qsizetype(sizeof(Sint16));
    const auto* in = reinterpret_cast<const Sint16*>(pcm.constData());
    auto* o = reinterpret_cast<Sint16*>(out.data());
    // The cast drops the fraction: 1001 at volume 0.5 becomes 500.
    for (qsizetype i = 0; i < n; ++i)
        o[i] = Sint16(float(in[i]) * volume);
    return out;
}

}

bool initialised() { return state().device != 0; }

QByteArray lastError() { return state().error; }

bool initialise()
{
    State& s = state();
    if (s.device)
        return true;
    // SDL would catch SIGINT and SIGTERM for its event queue, which nobody here reads: a
    // shutdown's SIGTERM would no longer end the program. The program handles SIGTERM itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        s.error = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 2048;
    want.callback = nullptr;   // sounds are queued
    // No changes allowed: SDL converts to whatever the device takes, so our format is fixed.
    s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &s.spec, 0);
    if (!s.device) {
        s.error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens a device paused; without this the queued sound would stay silent.
    SDL_PauseAudioDevice(s.device, 0);
    s.volume = 1.0f;
    return true;
}

void shutdown()
{
    State& s = state();
    if (!s.device)
        return;
    SDL_CloseAudioDevice(s.device);
    s.device = 0;
    s.streams.clear();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Handle StreamCreateMemory(const QByteArray& wave)
{
    State& s = state();
    if (!s.device || wave.isEmpty())
        return 0;
    SDL_RWops* rw = SDL_RWFromConstMem(wave.constData(), int(wave.size()));
    if (!rw)
        return 0;
    SDL_AudioSpec spec{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    // The 1 makes SDL close rw, on failure too. From here on buf must be freed on every path.
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len)) {
        s.error = SDL_GetError();
        return 0;
    }
    SDL_AudioCVT cvt{};
    const int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq,
                                        s.spec.format, s.spec.channels, s.spec.freq);
    if (built < 0) {
        s.error = SDL_GetError();
        SDL_FreeWAV(buf);
        return 0;
    }
    QByteArray pcm;
    if (built == 0) {
        pcm = QByteArray(reinterpret_cast<const char*>(buf), qsizetype(len));
    } else {
        // SDL converts in place, so the buffer must hold the largest intermediate size, len_mult
        // times the input; len_cvt then tells how much of it is sound.
        QByteArray work(qsizetype(len) * cvt.len_mult, Qt::Uninitialized);
        std::memcpy(work.data(), buf, len);
        cvt.buf = reinterpret_cast<Uint8*>(work.data());
        cvt.len = int(len);
        if (SDL_ConvertAudio(&cvt) != 0) {
            s.error = SDL_GetError();
            SDL_FreeWAV(buf);
            return 0;
        }
        work.truncate(cvt.len_cvt);
        pcm = work;
    }
    SDL_FreeWAV(buf);
    pcm.truncate(pcm.size() - pcm.size() % frameBytes());   // whole frames only
    const Handle h = s.next++;
    // 0 means no stream, so the counter skips it when it wraps.
    if (s.next == 0)
        s.next = 1;
    s.streams[h] = Stream{pcm, 0};
    return h;
}

bool StreamFree(Handle stream) { return state().streams.erase(stream) > 0; }

bool ChannelSetPosition(Handle stream, qint64 bytePosition)
{
    auto it = state().streams.find(stream);
    if (it == state().streams.end() || bytePosition < 0 || bytePosition > it->second.pcm.size())
        return false;
    // Rounded down to a whole frame, or left and right would get out of step: 10 becomes 8. The
    // very end is accepted and leaves nothing to play.
    it->second.position = bytePosition - bytePosition % frameBytes();
    return true;
}

bool ChannelPlay(Handle stream, bool restart)
{
    State& s = state();
    auto it = s.streams.find(stream);
    if (!s.device || it == s.streams.end())
        return false;
    Stream& st = it->second;
    if (restart)
        st.position = 0;
    const QByteArray part = scaled(st.pcm.mid(st.position), s.volume);
    // Cleared before queueing, or the new sound would wait behind the old one. With nothing left
    // to play, this silences the output and the call still succeeds.
    SDL_ClearQueuedAudio(s.device);
    if (!part.isEmpty() && SDL_QueueAudio(s.device, part.constData(), Uint32(part.size())) != 0) {
        s.error = SDL_GetError();
        return false;
    }
    st.position = st.pcm.size();   // played to its end; a new play needs a restart or a new position
    return true;
}

float GetVolume() { return state().device ? state().volume : -1.0f; }

bool SetVolume(float volume)
{
    State& s = state();
    if (!s.device || volume < 0.0f || volume > 1.0f)
        return false;
    // Heard from the next ChannelPlay on, since sound already queued was scaled before.
    s.volume = volume;
    return true;
}

}
