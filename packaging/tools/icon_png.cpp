// Writes the program's icon as a PNG of one size, its pixels scaled as
// blocks (no smoothing), for the desktops' icon folders:
//   kestrane-icon-png ICON.xpm SIZE OUT.png
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ICON.xpm SIZE OUT.png\n", argv[0]);
        return 2;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]));
    const int size = QString::fromLocal8Bit(argv[2]).toInt();
    if (icon.isNull() || size <= 0) {
        std::fprintf(stderr, "%s: cannot read %s or size %s\n", argv[0], argv[1], argv[2]);
        return 1;
    }
    const QImage scaled = icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!scaled.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}
