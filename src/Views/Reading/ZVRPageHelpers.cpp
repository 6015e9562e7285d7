/*
 * Holds the page view's helper script as UTF-8 text in a raw string and returns it decoded. The
 * script installs one object, window.zvr, whose functions work on the loaded page's DOM. Paragraph
 * lookups go through byId, which passes over note underline spans, so the selection, note drawing
 * and offsets all measure against the paragraph element itself. Notes are drawn as spans of class
 * ZVRNote carrying the note id and are removed by unwrapping them. The selection, the note or word
 * under a point and rectangles are reported in view coordinates as plain objects, or null when
 * there is none.
 */
#include "Views/Reading/ZVRPageHelpers.h"

namespace {

// Helpers of the page view, defined in the application world of every page it sets up.
// Paragraph lookups skip note spans, whose ids are note ids and may equal a paragraph's id.
const char kPageHelpers[] = R"JS(
window.zvr = {
  byId: function (id) {
    var all = document.querySelectorAll('[id="' + String(id).replace(/["\\]/g, '') + '"]');
    for (var i = 0; i < all.length; ++i)
      if (!(all[i].tagName === 'SPAN' && all[i].classList.contains('ZVRNote'))) return all[i];
    return null;
  },
  getParagraphFun: function (id) {
    var e = zvr.byId(id);
    if (e && e.tagName === 'DIV') {
      var p = e.getElementsByTagName('p')[0];
      if (p) return p;
    }
    return e;
  },
  paragraphIdOf: function (node) {
    var n = node ? node.parentNode : null;
    while (n) {
      if (n.nodeType === 1 && n.id && n.tagName !== 'SPAN') return n.id;
      if (!n.parentNode) break;
      n = n.parentNode;
    }
    return '';
  },
  textOffset: function (el, container, offset) {
    var r = document.createRange();
    r.setStart(el, 0);
    r.setEnd(container, offset);
    return r.toString().length;
  },
  isAddNoteBtnCanShow: function () {
    var s = window.getSelection();
    if (!s || s.rangeCount === 0) return 0;
    var r = s.getRangeAt(0);
    if (r.collapsed) return 0;
    var a = r.startContainer.parentNode, b = r.endContainer.parentNode;
    if (!a || !b) return 0;
    var ok = function (n) { return n.tagName === 'SPAN' || n.tagName === 'P'; };
    if (!ok(a) || !ok(b)) return 0;
    if (a.tagName === 'SPAN' && b.tagName === 'SPAN' && a.id === b.id) return 0;
    var pa = zvr.paragraphIdOf(r.startContainer), pb = zvr.paragraphIdOf(r.endContainer);
    return (pa !== '' && pa === pb) ? 1 : 0;
  },
  selection: function () {
    var s = window.getSelection();
    if (!s || s.rangeCount === 0) return null;
    var r = s.getRangeAt(0);
    var pid = zvr.paragraphIdOf(r.startContainer);
    var el = zvr.getParagraphFun(pid);
    if (!el || !el.contains(r.startContainer)) el = zvr.byId(pid);
    var start = 0, end = 0;
    if (el && el.contains(r.startContainer)) {
      start = zvr.textOffset(el, r.startContainer, r.startOffset);
      end = el.contains(r.endContainer) ? zvr.textOffset(el, r.endContainer, r.endOffset)
                                         : el.textContent.length;
    }
    return { text: s.toString(), paragraph: pid, start: start, end: end };
  },
  wrap: function (el, segs) {
    var w = document.createTreeWalker(el, NodeFilter.SHOW_TEXT), nodes = [], n;
    while ((n = w.nextNode())) nodes.push(n);
    var pieces = [], pos = 0;
    for (var i = 0; i < nodes.length; ++i) {
      var len = nodes[i].data.length;
      for (var k = 0; k < segs.length; ++k) {
        var a = Math.max(segs[k][1], pos), b = Math.min(segs[k][2], pos + len);
        if (a < b) pieces.push([nodes[i], a - pos, b - pos, segs[k][0]]);
      }
      pos += len;
    }
    for (var j = pieces.length - 1; j >= 0; --j) {
      var node = pieces[j][0];
      node.splitText(pieces[j][2]);
      var mid = node.splitText(pieces[j][1]);
      var span = document.createElement('span');
      span.className = 'ZVRNote';
      span.setAttribute('style', 'border-bottom:2px solid #87624d;');
      span.id = String(pieces[j][3]);
      mid.parentNode.insertBefore(span, mid);
      span.appendChild(mid);
    }
  },
  drawNotes: function (groups) {
    for (var i = 0; i < groups.length; ++i) {
      var el = zvr.getParagraphFun(groups[i].p);
      if (!el || !el.textContent) continue;
      zvr.wrap(el, groups[i].s);
    }
    return true;
  },
  noteAt: function (x, y) {
    for (var e = document.elementFromPoint(x, y); e && e !== document.body; e = e.parentElement)
      if (e.tagName === 'SPAN' && e.classList.contains('ZVRNote'))
        return { id: e.id, x: e.offsetLeft, y: e.offsetTop };
    return null;
  },
  // The rectangle of note `id` on the page shown (its first line there), in the view.
  noteRect: function (id) {
    var spans = document.querySelectorAll('span.ZVRNote');
    for (var i = 0; i < spans.length; ++i) {
      if (spans[i].id !== String(id)) continue;
      var rs = spans[i].getClientRects();
      for (var j = 0; j < rs.length; ++j) {
        var r = rs[j];
        if (r.right > 0 && r.left < innerWidth && r.bottom > 0 && r.top < innerHeight)
          return { x: r.left, y: r.top, w: r.width, h: r.height };
      }
    }
    return null;
  },
  // Selects the word at a point of the view, as a double click does; its rectangle, or null.
  selectWordAt: function (x, y) {
    var r = document.caretRangeFromPoint(x, y);
    if (!r) return null;
    var s = window.getSelection();
    s.removeAllRanges();
    s.addRange(r);
    s.modify('move', 'backward', 'word');
    s.modify('extend', 'forward', 'word');
    return zvr.selectionRect();
  },
  // Selects the text shown in the view (the page's column), nothing before or after it. Text
  // runs through the columns in order, so a text node's characters on the page are one run:
  // the first and the last are found by halving.
  selectShown: function () {
    var s = window.getSelection();
    s.removeAllRanges();
    var probe = document.createRange();
    var place = function (node, i) {
      probe.setStart(node, i);
      probe.setEnd(node, i + 1);
      var r = probe.getClientRects();
      if (!r.length) return 0;
      if (r[0].right <= 0) return -1;
      return r[0].left >= innerWidth ? 1 : 0;
    };
    var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), n, first = null,
        last = null;
    while ((n = w.nextNode())) {
      if (!n.data.trim().length) continue;
      probe.selectNodeContents(n);
      var rs = probe.getClientRects(), on = false, seen = false, after = true;
      for (var k = 0; k < rs.length; ++k) {
        if (rs[k].width <= 0) continue;
        seen = true;
        if (rs[k].right > 0 && rs[k].left < innerWidth) on = true;
        if (rs[k].left < innerWidth) after = false;
      }
      after = seen && after;
      if (on) {
        if (!first) first = n;
        last = n;
      } else if (after) {
        break;
      }
    }
    if (!first) return false;
    var lo = 0, hi = first.data.length - 1;
    while (lo < hi) {
      var mid = (lo + hi) >> 1;
      if (place(first, mid) < 0) lo = mid + 1; else hi = mid;
    }
    var start = lo;
    lo = 0; hi = last.data.length - 1;
    while (lo < hi) {
      var m2 = (lo + hi + 1) >> 1;
      if (place(last, m2) > 0) hi = m2 - 1; else lo = m2;
    }
    var range = document.createRange();
    range.setStart(first, start);
    range.setEnd(last, lo + 1);
    s.addRange(range);
    return true;
  },
  selectionRect: function () {
    var s = window.getSelection();
    if (!s || s.rangeCount === 0 || s.isCollapsed) return null;
    var r = s.getRangeAt(0).getBoundingClientRect();
    if (!r || (r.width === 0 && r.height === 0)) return null;
    return { x: r.left, y: r.top, w: r.width, h: r.height };
  },
  removeNotes: function () {
    var elements = document.getElementsByClassName('ZVRNote');
    for (var i = elements.length - 1; i >= 0; i--) {
      var e = elements[i], parent = e.parentNode;
      while (e.firstChild) parent.insertBefore(e.firstChild, e);
      parent.removeChild(e);
      parent.normalize();
    }
    return true;
  }
};
)JS";

} // namespace

// Offsets are characters of a paragraph's text content: selection measures them with a range from
// the paragraph's start, and wrap turns each note segment [id, start, end] into per-text-node
// pieces. With text nodes "abc" and "defg" and the segment [7, 2, 5], the pieces are ("abc", 2 to
// 3) and ("defg", 0 to 2). Pieces are split and wrapped from the last to the first, so splitting
// one never shifts the offsets of an earlier piece in the same node. isAddNoteBtnCanShow returns 1
// only for a non-empty selection whose two ends sit in text under a SPAN or P, not both in spans
// of one id, and within one paragraph id.
QString ZVRPageHelpers::script() {
    // selectShown first walks text nodes in document order, keeping the first and the last that
    // have a rectangle overlapping the view, and stops at the first node lying wholly right of it.
    // It then halves within the first node for the first character not left of the view, and
    // within the last node for the last character not right of it; it returns false when nothing
    // is shown. noteRect gives the first of a note's line boxes that overlaps the view.
    // removeNotes unwraps spans from the last backwards and normalizes each parent, merging the
    // text that wrap split.
    return QString::fromUtf8(kPageHelpers);
}
