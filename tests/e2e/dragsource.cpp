// A small window of another program that drags one file, as a file manager does: a mouse
// button pressed in it starts a drag of the file named on the command line. It reports on its
// standard output, one line each, that the drag started, that a target accepted it and how the
// drag ended. It keeps running after the drop, since the target asks for the dropped data only
// then; whoever started it ends it.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class DragSource : public QWidget
{
public:
    explicit DragSource(const QString &path)
        : m_path(path)
    {
        setWindowTitle(QStringLiteral("Tackly drag source"));
        setFixedSize(120, 120);
    }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(m_path)});
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        connect(drag, &QDrag::actionChanged, this, [](Qt::DropAction action) {
            say(action == Qt::CopyAction ? "accepted" : "refused");
        });
        say("started");
        const Qt::DropAction result = drag->exec(Qt::CopyAction);
        say(result == Qt::CopyAction ? "dropped" : "ignored");
    }

private:
    QString m_path;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    DragSource source(QString::fromLocal8Bit(argv[1]));
    source.move(40, 40);
    source.show();
    return app.exec();
}
