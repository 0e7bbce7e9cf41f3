#pragma once
#include <QByteArray>
#include <QtGlobal>

// Sound output over SDL2: one output device opened at start-up, sounds held in memory as WAV
// data, a master volume. The match window plays its end-of-play sound through it.
//
// Every call is made from the user-interface thread. Without an opened output every call
// does nothing and reports failure, so callers need no checks of their own.
namespace platform::audio {

// Opens the default output device at 44100 Hz, 16 bits, stereo. False when no output can be
// opened (SDL's message is then in lastError()); true again for a second call once it is open.
bool initialise();
bool initialised();
// Closes the device; every stream is freed.
void shutdown();
QByteArray lastError();

// A playable stream; 0 is no stream.
using Handle = quint32;

// Decodes a WAV file held in memory into the output's format. The bytes are copied, so the
// caller's buffer may go at once. 0 when the output is not open or the data is no playable WAV.
Handle StreamCreateMemory(const QByteArray& wave);
// Frees the stream. A sound of it already being played is played to its end.
bool StreamFree(Handle stream);
// Moves the stream to a byte position of its decoded sound (0 is its start).
bool ChannelSetPosition(Handle stream, qint64 bytePosition);
// Plays the stream from its position, or from its start with restart. The output plays one
// sound at a time: what is still playing is cut off.
bool ChannelPlay(Handle stream, bool restart);

// Master volume of every sound started from now on, 0.0 silent to 1.0 full. GetVolume answers
// -1 when no output is open.
float GetVolume();
bool SetVolume(float volume);

}
