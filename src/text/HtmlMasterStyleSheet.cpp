/*
 * Supplies the base style sheet that the HTML renderer applies beneath each document's own rules,
 * as one CSS text with static storage. Display kinds, margins, fonts, list markers, link colours
 * and table borders are set per element here. A document that styles nothing still lays out its
 * blocks, lists and tables. Key-cap pictures are singled out by the "KEY?" start of their source.
 */
#include "text/HtmlContainer.h"

// What the elements look like before a document's own rules: close to what browsers of the
// time did, with no margin around the body, since texts sit in controls the author sized.
const char *HtmlMasterStyleSheet()
{
    // The pointer refers to a string literal, so it stays valid for the whole run and must not be
    // freed. The img[src^="KEY?"] rule must match KeyPictureSourcePrefix(); if that prefix
    // changes, key caps lose their middle alignment. When specificity is equal, later rules win.
    // So cells of table[border="0"] drop the inset border that table[border] gives them, and
    // nested lists lose the bottom margin of outer lists.
    return R"CSS(
html { display: block; }
head, style, script, title, meta, link, base { display: none; }
body { display: block; margin: 0; }
p { display: block; margin-top: 0; margin-bottom: 1em; }
div, center, address, form, blockquote, pre, dl, dt, dd, ul, ol, hr, h1, h2, h3, h4, h5, h6 { display: block; }
center { text-align: center; }
blockquote { margin: 0 0 1em 40px; }
dd { margin-left: 40px; }
h1 { font-size: 2em; font-weight: bold; margin: 0.67em 0; }
h2 { font-size: 1.5em; font-weight: bold; margin: 0.75em 0; }
h3 { font-size: 1.17em; font-weight: bold; margin: 0.83em 0; }
h4 { font-weight: bold; margin: 1.12em 0; }
h5 { font-size: 0.83em; font-weight: bold; margin: 1.5em 0; }
h6 { font-size: 0.75em; font-weight: bold; margin: 1.67em 0; }
b, strong, th { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: smaller; }
big { font-size: larger; }
sub { vertical-align: sub; font-size: smaller; }
sup { vertical-align: super; font-size: smaller; }
tt, code, kbd, samp, pre { font-family: "Courier New"; }
pre { white-space: pre; margin: 1em 0; }
a:link, a { color: #0000FF; text-decoration: underline; cursor: pointer; }
ul, ol { margin-top: 0; margin-bottom: 1em; padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; margin-bottom: 0; }
ol ol, ul ol { margin-bottom: 0; }
li { display: list-item; }
hr { border-style: inset; border-width: 1px; border-color: #A0A0A0; margin: 0.5em 0; height: 0; }
img { display: inline-block; }
img[src^="KEY?"] { vertical-align: middle; }
br { display: block; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
table[border] { border-style: outset; border-color: #A0A0A0; }
table[border] td, table[border] th { border-style: inset; border-width: 1px; border-color: #A0A0A0; }
table[border="0"] td, table[border="0"] th { border-width: 0; }
th { text-align: center; }
caption { display: table-caption; text-align: center; }
col { display: table-column; }
colgroup { display: table-column-group; }
)CSS";
}
