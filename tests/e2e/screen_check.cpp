// Reads what a screenshot of the program shows, for the end-to-end tests:
//
//   e2e_screen_check log SHOT X Y W H     rows and marked rows of the log list
//   e2e_screen_check heading SHOT X Y W H the log heading's height, the row pitch
//   e2e_screen_check same A B X Y W H     whether two shots agree in a rectangle
//   e2e_screen_check crop SHOT X Y W H OUT
//
// Rectangles are in screen pixels. `log` takes the log list's rectangle and
// prints "rows=N marked=I,J,..." (row 0 on top, "marked=-" for none): a row is
// a band of dark grey text lines, a marked row one that shows the forward
// marker's fill colour at its start. Exit status 2 means the shot could not be
// read as a log list at all.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr QRgb kMarkerFill = 0x1f6fb2;
// Columns from the list's left edge in which a row's picture stands.
constexpr int kPictureColumns = 40;
// Columns at the right edge left out: the vertical scroll bar's place.
constexpr int kScrollBarColumns = 20;

struct Band {
    int top;
    int bottom;
};

bool parseInts(char** argv, int count, int* out)
{
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        const long value = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || value < 0 || value > 100000)
            return false;
        out[i] = int(value);
    }
    return true;
}

bool load(const char* path, QImage& image)
{
    if (!image.load(QString::fromLocal8Bit(path))) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return false;
    }
    image = image.convertToFormat(QImage::Format_RGB32);
    return true;
}

bool inside(const QImage& image, const QRect& r)
{
    return !r.isEmpty() && image.rect().contains(r);
}

bool isWhite(QRgb p)
{
    return (p & 0xffffff) == 0xffffff;
}

// Anti-aliased text in the list is grey: dark, and about as red as blue.
bool isText(QRgb p)
{
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    return hi - lo < 48 && (r + g + b) / 3 < 160;
}

// Groups the marked lines into bands; a gap of one line does not split one.
std::vector<Band> bands(const std::vector<bool>& marked, int offset)
{
    std::vector<Band> out;
    for (int y = 0; y < int(marked.size()); ++y) {
        if (!marked[size_t(y)])
            continue;
        if (!out.empty() && y + offset - out.back().bottom <= 2)
            out.back().bottom = y + offset;
        else
            out.push_back({y + offset, y + offset});
    }
    return out;
}

// What a shot of the log list shows: where its rows area starts (below the
// heading), its rows, and the lines with the forward marker's fill.
struct LogView {
    int top = -1;
    std::vector<Band> rows;
    std::vector<Band> markers;
};

bool readLog(const QImage& image, const QRect& list, LogView& log)
{
    // The rows area starts at the first white line at the list's left inner
    // edge after its frame and heading.
    const int probeX = list.left() + 3;
    bool passedHeading = false;
    for (int y = list.top(); y + 3 <= list.bottom(); ++y) {
        const bool white = isWhite(image.pixel(probeX, y)) && isWhite(image.pixel(probeX, y + 1)) &&
                           isWhite(image.pixel(probeX, y + 2));
        if (!white) {
            passedHeading = true;
        } else if (passedHeading) {
            log.top = y;
            break;
        }
    }
    if (log.top < 0) {
        std::fprintf(stderr, "no white list area found below the heading\n");
        return false;
    }
    const int bottom = list.bottom() - 2;
    const int left = list.left() + 2;
    const int right = list.right() - kScrollBarColumns;

    std::vector<bool> textLines(size_t(bottom - log.top + 1), false);
    std::vector<bool> markerLines(size_t(bottom - log.top + 1), false);
    for (int y = log.top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const QRgb p = image.pixel(x, y);
            if (isText(p))
                textLines[size_t(y - log.top)] = true;
            if (x < left + kPictureColumns && (p & 0xffffff) == kMarkerFill)
                markerLines[size_t(y - log.top)] = true;
        }
    }
    log.rows = bands(textLines, log.top);
    log.markers = bands(markerLines, log.top);
    return true;
}

// Prints the heading's height (from the list's top edge to its rows area)
// and the distance between the first two rows' tops, 0 with fewer rows.
int checkHeading(const QImage& image, const QRect& list)
{
    LogView log;
    if (!readLog(image, list, log))
        return 2;
    const int pitch = log.rows.size() >= 2 ? log.rows[1].top - log.rows[0].top : 0;
    std::printf("heading=%d pitch=%d\n", log.top - list.top(), pitch);
    return 0;
}

int checkLog(const QImage& image, const QRect& list)
{
    LogView log;
    if (!readLog(image, list, log))
        return 2;
    const std::vector<Band>& rows = log.rows;
    std::vector<int> marked;
    for (const Band& m : log.markers) {
        const int centre = (m.top + m.bottom) / 2;
        // The row whose text the marker's middle lies in, or next to.
        int found = -1;
        int nearest = 5;
        for (size_t i = 0; i < rows.size(); ++i) {
            const int distance = std::max({0, rows[i].top - centre, centre - rows[i].bottom});
            if (distance < nearest) {
                nearest = distance;
                found = int(i);
            }
        }
        if (found < 0) {
            std::fprintf(stderr, "a forward marker at y=%d stands beside no row\n", centre);
            return 2;
        }
        if (marked.empty() || marked.back() != found)
            marked.push_back(found);
    }

    std::printf("rows=%zu marked=", rows.size());
    if (marked.empty())
        std::printf("-");
    for (size_t i = 0; i < marked.size(); ++i)
        std::printf(i ? ",%d" : "%d", marked[i]);
    std::printf("\n");
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: e2e_screen_check log SHOT X Y W H\n"
                         "       e2e_screen_check heading SHOT X Y W H\n"
                         "       e2e_screen_check same A B X Y W H\n"
                         "       e2e_screen_check crop SHOT X Y W H OUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int v[4];
    const bool log = argc == 7 && std::strcmp(argv[1], "log") == 0;
    const bool heading = argc == 7 && std::strcmp(argv[1], "heading") == 0;
    if ((log || heading) && parseInts(argv + 3, 4, v)) {
        QImage shot;
        const QRect list(v[0], v[1], v[2], v[3]);
        if (!load(argv[2], shot))
            return 2;
        if (!inside(shot, list)) {
            std::fprintf(stderr, "the rectangle lies outside the shot\n");
            return 2;
        }
        return log ? checkLog(shot, list) : checkHeading(shot, list);
    }
    if (argc == 8 && std::strcmp(argv[1], "same") == 0 && parseInts(argv + 4, 4, v)) {
        QImage a, b;
        const QRect r(v[0], v[1], v[2], v[3]);
        if (!load(argv[2], a) || !load(argv[3], b))
            return 2;
        if (!inside(a, r) || !inside(b, r)) {
            std::fprintf(stderr, "the rectangle lies outside a shot\n");
            return 2;
        }
        long differing = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x)
                differing += a.pixel(x, y) != b.pixel(x, y);
        }
        std::printf("differing=%ld\n", differing);
        return differing == 0 ? 0 : 1;
    }
    if (argc == 8 && std::strcmp(argv[1], "crop") == 0 && parseInts(argv + 3, 4, v)) {
        QImage shot;
        const QRect r(v[0], v[1], v[2], v[3]);
        if (!load(argv[2], shot))
            return 2;
        if (!inside(shot, r)) {
            std::fprintf(stderr, "the rectangle lies outside the shot\n");
            return 2;
        }
        if (!shot.copy(r).save(QString::fromLocal8Bit(argv[7]), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", argv[7]);
            return 2;
        }
        return 0;
    }
    return usage();
}
