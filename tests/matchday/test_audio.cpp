// The sound output over SDL2 with its disk driver: what a stream plays ends up, sample for
// sample, in the file the driver writes.
#include "platform/audio.h"
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <cmath>

namespace audio = platform::audio;

namespace {

// A WAV file in memory: 16-bit PCM or 8-bit unsigned PCM.
QByteArray wav(int rate, int channels, int bits, const QByteArray& data)
{
    // Builds the plain 44-byte header followed by the samples. Every multi-byte field goes through
    // the two lambdas, because RIFF is little-endian whatever the host is.
    QByteArray w;
    auto u32 = [&w](quint32 v) { char b[4]; qToLittleEndian(v, b); w.append(b, 4); };
    auto u16 = [&w](quint16 v) { char b[2]; qToLittleEndian(v, b); w.append(b, 2); };
    w.append("RIFF");
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for the
    // data chunk's header make 36.
    u32(36 + quint32(data.size()));
    w.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(quint16(channels));
    u32(quint32(rate));
    u32(quint32(rate * channels * bits / 8));
    u16(quint16(channels * bits / 8));
    u16(quint16(bits));
    w.append("data");
    u32(quint32(data.size()));
    w.append(data);
    return w;
}

// Half a second of a rising pattern in the output's own format (44100 Hz, 16 bits, stereo),
// no frame of it silent, so it can be found again in the output.
QByteArray muster(float scale = 1.0f)
{
    QByteArray pcm;
    for (int i = 0; i < 22050; ++i) {
        // Magnitudes run from 1000 to 20999, so they fit 16 bits and stay non-zero at half scale.
        // The cast cuts towards zero: 1007 * 0.5 gives 503, and a scaled search matches only if
        // the output rounds the same way.
        const qint16 left = qint16((1000 + (i * 7) % 20000) * scale);
        const qint16 right = qint16(-(1000 + (i * 13) % 20000) * scale);
        char b[4];
        qToLittleEndian(left, b);
        qToLittleEndian(right, b + 2);
        pcm.append(b, 4);
    }
    return pcm;
}

}

// Qt Test runs the slots in the order they are declared, and they share one output and one growing
// file, so moving a slot can break its neighbours.
class TestAudio : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_file;

    QByteArray output() const
    {
        QFile f(m_file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Lets the driver write `ms` more of output.
    void waitOutput(int ms)
    {
        // Four bytes a frame: 800 ms is 35280 frames, or 141120 bytes beyond the present size.
        const qint64 want = QFileInfo(m_file).size() + qint64(ms) * 44100 / 1000 * 4;
        // A new QFileInfo for each poll, since an existing one may answer with a cached size.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_file).size() >= want, ms + 10000);
    }

private slots:
    void withoutOutputNothingWorks()
    {
        QVERIFY(!audio::initialised());
        QCOMPARE(audio::GetVolume(), -1.0f);
        QVERIFY(!audio::SetVolume(0.5f));
        QCOMPARE(audio::StreamCreateMemory(wav(44100, 2, 16, muster())), audio::Handle(0));
        QVERIFY(!audio::ChannelPlay(1, true));
    }

    void initialise()
    {
        m_file = m_dir.filePath("ausgabe.raw");
        // Both variables must be set before the output opens, as SDL reads them then.
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", m_file.toLocal8Bit());
        QVERIFY2(audio::initialise(), audio::lastError().constData());
        QVERIFY(audio::initialise());   // a second call finds it open
        QCOMPARE(audio::GetVolume(), 1.0f);
        waitOutput(100);
        QVERIFY(output().count('\0') == output().size());   // silence while nothing plays
    }

    void playsTheSoundOnce()
    {
        const QByteArray pcm = muster();
        const audio::Handle h = audio::StreamCreateMemory(wav(44100, 2, 16, pcm));
        QVERIFY(h != 0);
        QVERIFY(audio::ChannelSetPosition(h, 0));
        QVERIFY(audio::ChannelPlay(h, true));
        waitOutput(800);
        const QByteArray out = output();
        const qsizetype at = out.indexOf(pcm);
        QVERIFY(at >= 0);
        // Starting one byte after the first match also rules out a second, overlapping copy.
        QCOMPARE(out.indexOf(pcm, at + 1), qsizetype(-1));
        QVERIFY(audio::StreamFree(h));
        QVERIFY(!audio::StreamFree(h));
    }

    void volumeAppliesToWhatStartsAfterwards()
    {
        const audio::Handle h = audio::StreamCreateMemory(wav(44100, 2, 16, muster()));
        // Set between creating and playing, so the scaled match below shows that the volume counts
        // from the start of play, and that the refused 1.5 changed nothing.
        QVERIFY(audio::SetVolume(0.5f));
        QCOMPARE(audio::GetVolume(), 0.5f);
        QVERIFY(!audio::SetVolume(1.5f));
        QVERIFY(audio::ChannelPlay(h, true));
        waitOutput(800);
        QVERIFY(output().contains(muster(0.5f)));
        // Back to full volume, because the next test searches for unscaled samples.
        QVERIFY(audio::SetVolume(1.0f));
        audio::StreamFree(h);
    }

    void aFreedStreamPlaysToItsEnd()
    {
        const QByteArray pcm = muster();
        // The file already holds this same pattern from an earlier test, so the search must begin
        // behind it.
        const qsizetype before = output().size();
        const audio::Handle h = audio::StreamCreateMemory(wav(44100, 2, 16, pcm));
        QVERIFY(audio::ChannelPlay(h, true));
        QVERIFY(audio::StreamFree(h));
        QVERIFY(!audio::ChannelPlay(h, true));
        waitOutput(800);
        QVERIFY(output().indexOf(pcm, before) >= 0);
    }

    void anEightBitHornIsConverted()
    {
        // One second of 8-bit mono at 8000 Hz, as the options row stores its horn.
        QByteArray data;
        for (int i = 0; i < 8000; ++i)
            data.append(char(128 + int(100 * std::sin(2 * 3.14159265 * 440 * i / 8000.0))));
        const qsizetype before = output().size();
        const audio::Handle h = audio::StreamCreateMemory(wav(8000, 1, 8, data));
        QVERIFY(h != 0);
        QVERIFY(audio::ChannelPlay(h, true));
        waitOutput(1500);
        const QByteArray out = output().mid(before);
        const auto* s = reinterpret_cast<const qint16*>(out.constData());
        qsizetype first = -1, last = -1;
        for (qsizetype i = 0; i < out.size() / 4; ++i)
            if (s[2 * i] != 0) {
                // Zero crossings inside the tone don't matter, as only the outermost non-zero
                // frames are kept.
                if (first < 0)
                    first = i;
                last = i;
                QCOMPARE(s[2 * i + 1], s[2 * i]);   // mono on both channels
            }
        QVERIFY(first >= 0);
        // Resampling alters the samples, so only the length is checked: one second is 44100
        // frames, and 41896 to 46304 pass.
        QVERIFY2(last - first > 44100 * 95 / 100 && last - first < 44100 * 105 / 100, qPrintable(QString::number(last - first)));
        audio::StreamFree(h);
    }

    void noWavNoStream()
    {
        QCOMPARE(audio::StreamCreateMemory(QByteArray("RIFF but not a wave file at all")), audio::Handle(0));
        QCOMPARE(audio::StreamCreateMemory(QByteArray()), audio::Handle(0));
        QVERIFY(!audio::ChannelSetPosition(4711, 0));
    }

    // Qt Test calls this name after all other slots, while the temporary directory still exists.
    void cleanupTestCase() { audio::shutdown(); QVERIFY(!audio::initialised()); }
};

QTEST_GUILESS_MAIN(TestAudio)
#include "test_audio.moc"
