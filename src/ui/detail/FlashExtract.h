#pragma once
// Video mode: which element of a site page is its player, and the local play
// page the player is lifted into. The elements are read from the page by the
// web view; the choice and the page text are decided here.

#include <QList>
#include <QString>

namespace zefo {

// One candidate element as the page lays it out.
struct THtmlElement {
  QString tag;     // lower case: "embed", "object" or "video"
  int width = 0;   // layout (offset) width
  int height = 0;  // layout (offset) height
};

// What video mode does with a page.
enum class TPlayerChoice {
  None,          // nothing playable yet: try again on the next tick
  LiftObject,    // copy the object into the play page and show that
  FillWithVideo  // a <video> player: make it fill the view in place
};

class THtmlDocumentObject {
 public:
  // The document's elements in the order the page reader gives them: the
  // embeds, then the objects, then the videos, each in document order.
  explicit THtmlDocumentObject(QList<THtmlElement> elements) : FElements(std::move(elements)) {}

  // The embed and object elements (the player candidates), embeds first.
  QList<THtmlElement> GetObjects() const;
  // The index in the document's elements of the candidate wider and higher
  // than 400 pixels with the largest area above 100,000 (an equal area
  // keeps the earlier one); -1 when there is none.
  int GetBestObject() const;
  // The choice video mode acts on: the best object is lifted, a best embed
  // never is; only a page without a large object or embed has its largest
  // <video> (by the same measure) filled in place.
  TPlayerChoice Choose(int* index) const;

 private:
  int Best(const QList<int>& candidates) const;

  QList<THtmlElement> FElements;
};

// The play page around a player's outer HTML, as its lines are written: a
// body without margins, the element, the body's end, each line ending CR LF.
QString PlayPageText(const QString& outerHtml);

}  // namespace zefo
