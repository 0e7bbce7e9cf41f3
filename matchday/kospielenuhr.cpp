// The game clock of the match window: three countdowns (playing time, injury time, half-time
// pause), one at a time, each measured against the tick counter from its start, and the
// end-of-play sound.
#include "common/wexeltimer.h"
#include "matchday/dmkospiel.h"
#include "matchday/kospielen.h"
#include "platform/tickcounter.h"
#include <QBuffer>
#include <QPushButton>
#include <QToolButton>

QString TFormSpielen::UhrAbwaerts(int& M, int& S)
{
    if (M > 0 || S > 0) {
        const quint32 vergangen = platform::GetTickCount() - Startzeit;   // modulo 2^32: the wrap does no harm
        const quint32 rest = vergangen < Radballzeit ? Radballzeit - vergangen : 0;
        // Whole minutes, however long the countdown: a clock of an hour or more counts too.
        M = int(rest / 60000u);
        S = int((rest % 60000u) / 1000u);
    }
    return ZeitText(M, S);
}

void TFormSpielen::NimmLaufendeUhr()
{
    // The value at the moment of the stop, not the one of the last tick.
    switch (m_laeuft) {
    case Countdown::Spielzeit:
        STSpielzeit->setText(UhrAbwaerts(MRest, SRest));
        break;
    case Countdown::VLZeit:
        STVLZeitrechts->setText(UhrAbwaerts(MVLRechts, SVLRechts));
        break;
    case Countdown::Pause:
        STPausenZeit->setText(UhrAbwaerts(MPausenZeit, SPausenZeit));
        break;
    case Countdown::Keiner:
        break;
    }
    m_laeuft = Countdown::Keiner;
}

// Every clock command changes the window first (countdown, labels, buttons) and writes last: the
// clock goes on in the window whatever the database does.

bool TFormSpielen::SpielzeitLaeuft() const { return SBStarten->isChecked() && m_laeuft == Countdown::Spielzeit; }

void TFormSpielen::UhrStarten()
{
    MVLRechts = Verletzungszeit;
    SVLRechts = 0;
    // One second more than shown, so the value shown at the start stays for a full second; the
    // shown and stored time is not raised by it.
    Radballzeit = spielzeit::Laenge(MRest, SRest + 1);
    Startzeit = platform::GetTickCount();
    m_laeuft = Countdown::Spielzeit;
    STVLZeitrechts->setText(ZeitText(MVLRechts, SVLRechts));
    Timer->SetEnabled(true);
    SetzeMenue();
    // The row says that the countdown runs, and from when, before the scoreboard is told.
    Schreibe(TeilAnzeige | TeilUhr);
}

void TFormSpielen::UhrStoppen()
{
    Timer->SetEnabled(false);
    NimmLaufendeUhr();
    STVLZeitrechts->setText(ZeitText(MVLRechts, SVLRechts));
    SetzeMenue();
}

void TFormSpielen::UhrAnhalten()
{
    UhrStoppen();
    Schreibe(TeilAnzeige | TeilUhr);
}

void TFormSpielen::SetzeMenue()
{
    // While OK or Abbrechen waits for the database, neither can be pressed again.
    const bool steht = SBAnhalten->isChecked() && !m_beendet;
    BitBtnOK->setEnabled(steht);
    BitBtnAbbrechen->setEnabled(steht);
}

void TFormSpielen::LautstaerkeSchritt()
{
    LautStaerke = platform::audio::GetVolume();
    platform::audio::SetVolume(1.0f);
    platform::audio::SetVolume(LautStaerke);
}

void TFormSpielen::LadeSpielendeTon()
{
    if (m_tonErzeugt) {
        platform::audio::StreamFree(SoundStream);
        m_tonErzeugt = false;
    }
    SoundStream = 0;
    delete ZeitStream;
    ZeitStream = new QBuffer;
    ZeitStream->open(QIODevice::ReadWrite);

    const QString spalte = Spielflaechenwerte().ton;
    if (!IBQOptionen.eof() && !IBQOptionen.isNull(spalte) && SoundVorhanden) {
        ZeitStream->write(IBQOptionen.blob(spalte));
        ZeitStream->seek(0);
        SoundStream = platform::audio::StreamCreateMemory(ZeitStream->data());
        platform::audio::ChannelSetPosition(SoundStream, 0);
        m_tonErzeugt = SoundStream != 0;
    }
}

void TFormSpielen::TimerEvent()
{
    if (SBVLZeitrechts->isChecked()) {
        STVLZeitrechts->setText(UhrAbwaerts(MVLRechts, SVLRechts));
        if (MVLRechts == 0 && SVLRechts == 0) {
            m_laeuft = Countdown::Keiner;
            SBAnhalten->setChecked(true);
        }
    }
    if (SBHalbzeit->isChecked()) {
        STPausenZeit->setText(UhrAbwaerts(MPausenZeit, SPausenZeit));
        if (MPausenZeit == 0 && SPausenZeit == 0) {
            m_laeuft = Countdown::Keiner;
            SBAnhalten->setChecked(true);
        }
    }
    if (SBStarten->isChecked()) {
        STSpielzeit->setText(UhrAbwaerts(MRest, SRest));
        if (MRest == 0 && SRest == 5 && !SoundGesetzt) {
            LautstaerkeSchritt();
            SoundGesetzt = true;
        }
        if (MRest == 0 && SRest == 0) {
            SBAnhalten->setChecked(true);
            if (SoundVorhanden && m_tonErzeugt)
                platform::audio::ChannelPlay(SoundStream, true);
            UhrAnhalten();
        }
    }
}

void TFormSpielen::SBStartenClick()
{
    SoundGesetzt = false;
    LautstaerkeSchritt();
    UhrStarten();
}

void TFormSpielen::StartenClick()
{
    SBStarten->setChecked(true);
    UhrStarten();
}

void TFormSpielen::SBAnhaltenClick() { UhrAnhalten(); }

void TFormSpielen::AnhaltenClick()
{
    SBAnhalten->setChecked(true);
    UhrAnhalten();
}

void TFormSpielen::VerletzungRechtsClick()
{
    // The countdown that ran stops where it stands (the scoreboard is told), then the injury
    // time counts from its allowance, without an extra second.
    SBVLZeitrechts->setChecked(true);
    UhrStoppen();
    Radballzeit = spielzeit::Laenge(MVLRechts, SVLRechts);
    Startzeit = platform::GetTickCount();
    m_laeuft = Countdown::VLZeit;
    Timer->SetEnabled(true);
    Schreibe(TeilAnzeige | TeilUhr);
}

void TFormSpielen::SBHalbzeitClick()
{
    UhrStoppen();
    Timer->SetEnabled(true);
    Radballzeit = spielzeit::Laenge(MPausenZeit, SPausenZeit + 1);
    Startzeit = platform::GetTickCount();
    m_laeuft = Countdown::Pause;
    SBHalbzeit->setChecked(true);
    Schreibe(TeilAnzeige | TeilUhr);
}
