// Documents and their files under faults: another program changing the file
// between our writes, revert, a cancelled Save As, opening empty files.

#include "document_fixture.h"

namespace {

using DocumentSafety = DocumentTest;

TEST_F(DocumentSafety, OpeningNeverMarksTheDocumentEdited)
{
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\n"), QByteArray("let x = 1;;\r\n")}) {
        SCOPED_TRACE(bytes.toStdString());
        const QString p = file(QStringLiteral("e.ml"), bytes);
        TWDocument* d = open(p);
        ASSERT_TRUE(d);
        QCoreApplication::processEvents();
        EXPECT_FALSE(d->isDocumentEdited());
        EXPECT_FALSE(d->window()->isWindowModified());
        controller.closeAllDocuments();
        EXPECT_EQ(contents(p), bytes);
    }
}

} // namespace
