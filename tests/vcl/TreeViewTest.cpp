/*
 * Tests TTreeView, which shows a TTreeNodes model in a QTreeWidget. The tests check that model
 * changes reach the widget and that user selection and expansion come back through OnChanging,
 * OnChange and OnExpanded, where OnChanging can refuse. They also check node icons from an image
 * list that may be freed, and streaming, with defaults left out and the nodes written as
 * Items.Data. The damaged-data loop shows that ReadData only ever fails with EReadError.
 */
#include "FormTestSupport.h"
#include "vcl/ComCtrls.h"
#include "vcl/Filer.h"
#include "vcl/ImgList.h"
#include "vcl/ObjectText.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace kivtest;

TEST(TreeView, ShowsItsNodesAndFollowsThem)
{
    std::unique_ptr<TForm> form(makeShownForm(200, 200));
    QApplication::setActiveWindow(form->Host());
    auto *view = new TTreeView(form.get());
    TTreeNodes *nodes = view->Items();
    // Built before the view is shown: the widget is made from the nodes.
    TTreeNode *root = nodes->Add(nullptr, "Projekt");
    TTreeNode *page = nodes->AddChild(root, "Seite 1");
    nodes->AddChild(page, "Seite 1.1");
    view->SetParent(form.get());
    view->SetBounds(0, 0, 180, 180);
    auto *tree = qobject_cast<QTreeWidget *>(view->NativeWidget());
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "Seite 1");

    // Changes of the model reach the widget.
    TTreeNode *second = nodes->Insert(page, "Seite 0");
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "Seite 0");
    second->SetText("Vorwort");
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "Vorwort");
    root->Expand(false);
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    page->SetSelected(true);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0)->child(1));
    nodes->Delete(second);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 1);
    nodes->BeginUpdate();
    for (int i = 0; i < 20; ++i)
        nodes->AddChild(page, QString::number(i));
    nodes->EndUpdate();
    // page now has Seite 1.1 plus the 20 numbered nodes, and the batched update must still leave
    // the widget complete.
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->childCount(), 21);

    // The user's selection and expansion reach the model and the events.
    QStringList log;
    view->OnChanging() = [&](TObject *, TTreeNode *node, bool &allow) {
        log << "changing:" + node->Text();
        // Refusing node 5 must keep the old selection and move the widget's current item back to
        // root.
        allow = node->Text() != "5";
    };
    view->OnChange() = [&](TObject *, TTreeNode *node) { log << "change:" + node->Text(); };
    view->OnExpanded() = [&](TObject *, TTreeNode *node) { log << "expanded:" + node->Text(); };
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_EQ(view->Selected(), root);
    tree->topLevelItem(0)->child(0)->setExpanded(true);
    EXPECT_TRUE(page->Expanded());
    // Child 6 of page is node 5, because Seite 1.1 comes before the numbered nodes 0 to 4.
    tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(6)); // node "5": refused
    EXPECT_EQ(view->Selected(), root);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    // The refused change logs changing:5 but no change:5.
    EXPECT_EQ(log, QStringList({"changing:Projekt", "change:Projekt", "expanded:Seite 1", "changing:5"}));

    // Clicks raise OnClick and OnDblClick.
    int clicks = 0, doubles = 0;
    view->OnClick() = [&](TObject *) { ++clicks; };
    view->OnDblClick() = [&](TObject *) { ++doubles; };
    const QPoint at = tree->visualItemRect(tree->topLevelItem(0)).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    // The test asks only for at least one click, while the double click must be seen exactly once.
    EXPECT_GE(clicks, 1);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(view->GetNodeAt(at.x(), at.y()), root);
}

TEST(TreeView, NodeImagesComeFromTheImageList)
{
    std::unique_ptr<TForm> form(makeShownForm(100, 100));
    auto *images = new TImageList(form.get());
    TBitmap icon(16, 16);
    icon.Canvas()->Brush()->SetColor(TColor(0x0000FF));
    icon.Canvas()->FillRect(TRect(0, 0, 16, 16));
    images->AddMasked(&icon, clNone);
    auto *view = new TTreeView(form.get());
    view->SetParent(form.get());
    view->SetImages(images);
    TTreeNode *node = view->Items()->Add(nullptr, "a");
    node->SetImageIndex(0);
    auto *tree = qobject_cast<QTreeWidget *>(view->NativeWidget());
    EXPECT_FALSE(tree->topLevelItem(0)->icon(0).isNull());
    // Deleting the list must clear the view's Images pointer and the icons already shown.
    delete images; // the view lets go of a freed list
    EXPECT_EQ(view->Images(), nullptr);
    EXPECT_TRUE(tree->topLevelItem(0)->icon(0).isNull());
}

TEST(TreeView, StreamsPropertiesAndTheNodesDataForm)
{
    TTreeView view;
    view.setObjectName("TreeView1");
    QString text = QString::fromUtf8(ObjectBinaryToText(ComponentToBytes(&view)));
    // A fresh view writes neither its empty nodes nor ShowLines at its default value.
    EXPECT_FALSE(text.contains("Items")) << text.toStdString();
    EXPECT_FALSE(text.contains("ShowLines"));
    TTreeNode *a = view.Items()->Add(nullptr, "Übersicht");
    a->SetImageIndex(2);
    view.Items()->AddChild(a, "Kapitel");
    view.SetShowLines(false);
    view.SetReadOnly(true);
    const QByteArray bytes = ComponentToBytes(&view);
    text = QString::fromUtf8(ObjectBinaryToText(bytes));
    // Nodes are stored as a binary Items.Data block, which the text form shows in braces.
    EXPECT_TRUE(text.contains("Items.Data = {"));
    EXPECT_TRUE(text.contains("ShowLines = False"));
    TTreeView copy;
    BytesToComponent(bytes, &copy);
    ASSERT_EQ(copy.Items()->Count(), 2);
    EXPECT_EQ(copy.Items()->Item(0)->Text(), "Übersicht");
    EXPECT_EQ(copy.Items()->Item(0)->ImageIndex(), 2);
    EXPECT_EQ(copy.Items()->Item(1)->Parent(), copy.Items()->Item(0));
    EXPECT_TRUE(copy.ReadOnly());

    // Damaged node data is refused without harm.
    const QByteArray data = view.Items()->WriteData();
    // Every proper prefix of the node data must either load or throw EReadError. Any other
    // exception fails the test.
    for (qsizetype n = 0; n < data.size(); ++n) {
        TTreeNodes nodes;
        try {
            nodes.ReadData(data.first(n));
        } catch (const EReadError &) {
        }
    }
    QByteArray huge = data;
    huge[0] = char(0x7F);
    huge[3] = char(0x7F);
    TTreeNodes nodes;
    // With bytes 0 and 3 set to 0x7F the data must be refused with EReadError.
    EXPECT_THROW(nodes.ReadData(huge), EReadError);
}
