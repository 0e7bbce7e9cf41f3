#include "platform/fensterfokus.h"
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <xcb/xcb.h>

namespace platform {

namespace {

// Follows the root windows' _NET_ACTIVE_WINDOW on the program's own X connection (the toolkit
// reads its events; this only looks at them).
class Fensterfokus : public QAbstractNativeEventFilter {
public:
    explicit Fensterfokus(xcb_connection_t* c) : m_c(c)
    {
        const QByteArray name("_NET_ACTIVE_WINDOW");
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(name.size()), name.constData()), nullptr);
        if (atom) {
            m_aktiv = atom->atom;
            std::free(atom);
        }
        for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(xcb_get_setup(m_c)); s.rem; xcb_screen_next(&s)) {
            const xcb_window_t wurzel = s.data->root;
            m_wurzeln << wurzel;
            // The toolkit watches the roots' properties already; added to whatever it asked for.
            if (xcb_get_window_attributes_reply_t* a =
                    xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, wurzel), nullptr)) {
                const uint32_t maske = a->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
                std::free(a);
                xcb_change_window_attributes(m_c, wurzel, XCB_CW_EVENT_MASK, &maske);
            }
            gesehen(wurzel);
        }
        xcb_flush(m_c);
    }

    bool nativeEventFilter(const QByteArray& art, void* nachricht, qintptr*) override
    {
        if (art != "xcb_generic_event_t" || m_aktiv == XCB_NONE)
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(nachricht);
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* p = static_cast<const xcb_property_notify_event_t*>(nachricht);
        if (p->atom == m_aktiv && m_wurzeln.contains(p->window))
            gesehen(p->window);
        return false;
    }

    bool zurueckgeben()
    {
        if (!m_vorher)
            return false;
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = m_vorher;
        e.type = m_aktiv;
        // As a pager asks, on the user's behalf: the user's own key closed the window that had
        // taken the keyboard, and a plain program's request may be refused as stealing the focus.
        // No time stamp: the window manager takes the present. The time of the closing key is
        // older than the focus the window manager gave when the window closed, and a focus older
        // than the last is refused (metacity only notes the missing stamp in its log).
        e.data.data32[0] = 2;
        e.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_c, 0, m_vorherWurzel,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&e));
        xcb_flush(m_c);
        return true;
    }

private:
    void gesehen(xcb_window_t wurzel)
    {
        xcb_window_t fenster = XCB_NONE;
        if (xcb_get_property_reply_t* r = xcb_get_property_reply(
                m_c, xcb_get_property(m_c, 0, wurzel, m_aktiv, XCB_ATOM_WINDOW, 0, 1), nullptr)) {
            if (r->format == 32 && xcb_get_property_value_length(r) >= 4)
                fenster = *static_cast<const xcb_window_t*>(xcb_get_property_value(r));
            std::free(r);
        }
        if (fenster == XCB_NONE)
            return;
        if (unser(fenster)) {
            m_vorher = m_fremd;
            m_vorherWurzel = m_fremdWurzel;
        } else {
            m_fremd = fenster;
            m_fremdWurzel = wurzel;
        }
    }

    static bool unser(xcb_window_t fenster)
    {
        for (QWindow* w : QGuiApplication::allWindows())
            if (w->handle() && w->winId() == fenster)
                return true;
        return false;
    }

    xcb_connection_t* m_c;
    xcb_atom_t m_aktiv = XCB_NONE;
    QList<xcb_window_t> m_wurzeln;
    // The last window of another program that had the keyboard, and the one that had it when a
    // window of this program took it; each with its root, where the window manager is asked.
    xcb_window_t m_fremd = XCB_NONE, m_fremdWurzel = XCB_NONE;
    xcb_window_t m_vorher = XCB_NONE, m_vorherWurzel = XCB_NONE;
};

Fensterfokus* g_fokus = nullptr;

}

void FensterfokusVerfolgen()
{
    if (g_fokus || !qGuiApp)
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    g_fokus = new Fensterfokus(x11->connection());
    qGuiApp->installNativeEventFilter(g_fokus);
    // Goes with the application and its connection.
    QObject::connect(qGuiApp, &QObject::destroyed, [] {
        delete g_fokus;
        g_fokus = nullptr;
    });
}

bool TastaturZurueckgeben() { return g_fokus && g_fokus->zurueckgeben(); }

}
