// The tests' course server as a program, for trying web mode by hand:
//
//   kiv_test_course_server FOLDER [COURSE] [USER:PASSWORD ...]
//
// serves the files of FOLDER below /files/ and answers the learner record's commands at
// /kurs/server.cgi on 127.0.0.1, until it is ended with Ctrl+C.
#include "support/TestCourseServer.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: kiv_test_course_server FOLDER [COURSE] [USER:PASSWORD ...]\n");
        return 2;
    }
    kivtest::NoProxyEnvironment noProxy;
    kivtest::TestCourseServer server(args.value(1, QStringLiteral("K1")), args.at(0));
    for (const QString &user : args.mid(2)) {
        const qsizetype colon = user.indexOf(u':');
        if (colon > 0)
            server.AddUser(user.left(colon), user.mid(colon + 1));
    }
    std::printf("files:   %s\ncourse:  %s\n", qPrintable(server.FileUrl(QString())), qPrintable(server.Url()));
    std::fflush(stdout);
    return app.exec();
}
