/*
 * Draws printable-ASCII text as one glyph run from a per-font table of glyph indexes and advances.
 * Draw refuses kerned or proportional fonts, reloads the table whenever the font differs from the
 * cached one, and places each glyph at the running sum of the advances before it. Load fills the
 * table; a zero entry makes Draw refuse.
 */
#include "glyph_text.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <algorithm>
#include <iterator>

bool GlyphText::Draw(QPainter& p, const QFont& font, int x, int y, std::string_view text)
{
    if (font.kerning() || !font.fixedPitch())
        return false;
    if (!m_ready || font != m_font)
        Load(font);
    m_indexes.resize(static_cast<qsizetype>(text.size()));
    m_positions.resize(static_cast<qsizetype>(text.size()));
    qreal at = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned c = static_cast<uint8_t>(text[i]);
        // A zero entry is also what Load leaves for every character when the raw font is invalid
        // or the glyph lookup came back short.
        if (c < kFirst || c > kLast || m_glyph[c - kFirst] == 0)
            return false;
        m_indexes[static_cast<qsizetype>(i)] = m_glyph[c - kFirst];
        m_positions[static_cast<qsizetype>(i)] = QPointF(at, 0);
        at += m_advance[c - kFirst];
    }
    if (text.empty())
        return true;
    QGlyphRun run;
    run.setRawFont(m_raw);
    run.setGlyphIndexes(m_indexes);
    run.setPositions(m_positions);
    // Glyph positions sit on the baseline, so the top y given by the caller moves down by the
    // ascent.
    p.drawGlyphRun(QPointF(x, y + m_ascent), run);
    return true;
}

void GlyphText::Load(const QFont& font)
{
    m_font = font;
    m_ready = true;
    m_ascent = QFontMetrics(font).ascent();
    m_raw = QRawFont::fromFont(font);
    std::fill(std::begin(m_glyph), std::end(m_glyph), 0u);
    if (!m_raw.isValid())
        return;
    QString all;
    for (unsigned c = kFirst; c <= kLast; ++c)
        all.append(QChar(static_cast<char16_t>(c)));
    const QList<quint32> glyphs = m_raw.glyphIndexesForString(all);
    if (glyphs.size() != all.size())
        return;
    const QList<QPointF> advances = m_raw.advancesForGlyphIndexes(glyphs);
    for (qsizetype i = 0; i < glyphs.size() && i < advances.size(); ++i) {
        m_glyph[i] = glyphs[i];
        m_advance[i] = advances[i].x();
    }
}
