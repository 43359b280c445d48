// The receive view: the upper pane. Reads every waiting byte when told that
// bytes are there and draws each one by the display mode, while its
// RxDecoder lists, counts or records it; repaints the list, scrolls, owns
// the poll timer.
#pragma once

#include <QImage>
#include <QRect>
#include <QTimer>
#include <cstdint>
#include <string>
#include <vector>

#include "term_view.h"
#include "terminal/core/rx_decoder.h"

class CRxView : public CTermView {
    Q_OBJECT
public:
    explicit CRxView(QWidget* parent);
    ~CRxView() override;

    void OnInitialUpdate();
    void OnRxData();
    void OnPollTimerStart();
    void OnPollTimerStop();
    void OnRxClear();
    void OnClearRxScreen();
    void OnLineTooLong();
    void UpdateScrollBars();
    void ScrollIfFull();
    // The last pass ended with input still waiting at the port.
    bool InputLeft() const { return m_inputLeft; }
    int LastPassBytes() const { return m_passBytes; }  // bytes the last pass handled

    // Tests: every text drawn (live or by OnDraw) with its place.
    struct Drawn {
        int x, y;
        std::string text;
    };
    static std::vector<Drawn>* DrawTrace;

    int m_hPos = 0;
    int m_hMax = 10;
    int m_vPos = 0;
    int m_vPosOld = 0;
    int m_vMax = 10;
    int m_pageStep = 5;
    int m_hexCellWidth = 5;
    int m_decCellWidth = 6;
    int m_rowsPerPage = 1;
    int m_cellsPerRow = 1;
    QRect m_rcClient;

protected:
    void OnDraw(QPainter& p) override;
    void OnUserMessage(int msg) override;
    void OnHScroll(int code, int pos) override;
    void OnVScroll(int code, int pos) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    void PollTick();  // the poll timer's work
    void SetupMetrics();
    const QImage& Glyph(uint8_t byte);
    void DrawBytes(QPainter& p, int x, int y, std::string_view bytes);
    int HandleBlock(const uint8_t* data, int n);
    void WidenTo(int len);
    void QueueText(int x, int y, const char* text, int len, int entryLen);
    void FlushRun();
    void DrawRun(int x, int y, std::string_view text);
    const uint32_t* GlyphBits(uint8_t byte);
    void BlitRow(const uint32_t* const* glyphs, size_t count, int x, int y);

    // What OnDraw lays out: the entries from first to last, and where.
    struct ListPaint {
        long long first = 0, last = -1;
        int shift = 0, step = 0;
        bool lines = false;
        int bottom = 0;  // below the row of the last entry (0: none)
    };
    ListPaint LayoutList();  // scroll ranges, cursor and the part of the list shown
    void PaintList(QPainter& p, const ListPaint& lp);
    static void NextPlace(const ListPaint& lp, int& x, int& y);
    void PaintUncovered(int dy, const ListPaint& lp, int top = 0);
    void CommitPass();

    // During a pass the rows drawn and the scrolls are kept in order and
    // carried out at its end, leaving out the drawing that a later scroll of
    // the same pass moves out of the pane: the pixels are those of drawing
    // everything at once.
    struct PassStep {
        bool scroll;
        int x, y;             // a row of glyphs: its place
        size_t at, len;       // and its text in m_passText
        int dy;               // a scroll: by how much
        ListPaint uncovered;  // and what it lays out in the part uncovered
    };
    bool m_deferring = false;
    std::vector<PassStep> m_pass;
    std::string m_passText;

    int m_qtTimer = 0;  // Qt's id of the running poll timer
    QFont m_glyphFont;  // the font the glyph images were made with
    int m_glyphW = 0, m_glyphH = 0, m_glyphAscent = 0;
    std::vector<uint32_t> m_glyphBits;       // GlyphBits: every glyph's pixels, 256 of them
    QImage m_glyphs[256];                    // images on those pixels, once drawn
    const uint32_t* m_glyphDrawn[256] = {};  // a drawn glyph's pixels (its image is set), else null
    // Glyphs queued along one row, drawn together by FlushRun.
    std::string m_run;
    int m_runX = 0, m_runY = 0;
    std::vector<const uint32_t*> m_runBits;
    RxDecoder m_decoder;  // lists and counts the bytes handled
    bool m_inputLeft = false;
    int m_passBytes = 0;
    QTimer m_nextPass;  // timer poll mode: the pass after one that stopped short
};

// Empties RxList, the line being received and the counter; cursor to 0, 0.
void ResetRxList();

extern int32_t RxCursorX, RxCursorY;
extern int32_t RxLineHeight, RxCharWidth;
extern int32_t RxClientWidth, RxClientHeight;
