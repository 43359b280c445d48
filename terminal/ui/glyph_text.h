// The glyphs of the printable ASCII characters, looked up once per font. A
// fixed-pitch font without kerning places every character at the advance of
// its own glyph, so a text laid out from these draws the pixels drawText
// draws, without shaping the text anew each time it changes.
#pragma once

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <string_view>

class QPainter;

class GlyphText {
public:
    // Draws text with its top left at x, y; false (nothing drawn) for a
    // character the font has no glyph of, one outside printable ASCII, or a
    // font that is kerned or not of fixed pitch.
    bool Draw(QPainter& p, const QFont& font, int x, int y, std::string_view text);

private:
    static constexpr unsigned kFirst = 32, kLast = 126;

    void Load(const QFont& font);

    bool m_ready = false;
    QFont m_font;
    QRawFont m_raw;
    int m_ascent = 0;
    quint32 m_glyph[kLast - kFirst + 1] = {};
    qreal m_advance[kLast - kFirst + 1] = {};
    QList<quint32> m_indexes;
    QList<QPointF> m_positions;
};
