// In-book search inside one laid-out chapter page.
//
// MyApp_HighlightAllOccurencesOfString(keyword) finds every occurrence of `keyword` in the
// page's text, ignoring letter case, marks each one and leaves:
//   MyApp_SearchResultCount  the number of hits;
//   results                  the hits as "x,top,text" entries joined by ";" where
//                            x     the hit's left offset within its page column (orders hits on
//                                  one line),
//                            top   the hit's vertical offset in points from the top of the
//                                  chapter's flow (column index x page height + top within the
//                                  column), so top / page height is the page of the chapter,
//                            text  the text around the hit, encoded with escape() (so it holds
//                                  neither "," nor ";").
// An occurrence may run across inline elements ("Hel<b>lo</b>"), never from one block (a
// paragraph) into the next. The script runs in the program's own
// script world: it reads and marks the page and never runs the page's scripts.

var results = '';
var MyApp_SearchResultCount = 0;

// Characters of context kept before and after a hit (UTF-16 units).
var MyApp_ContextBefore = 12;
var MyApp_ContextAfter = 24;

// Lower case with the length kept: a character whose lower case has another length stays as it
// is, so offsets in the lowered text are offsets in the original.
function MyApp_Lower(text) {
  var lowered = text.toLowerCase();
  if (lowered.length === text.length) return lowered;
  var out = '';
  for (var i = 0; i < text.length; ++i) {
    var c = text.charAt(i);
    var l = c.toLowerCase();
    out += l.length === 1 ? l : c;
  }
  return out;
}

function MyApp_IsHighSurrogate(code) { return code >= 0xD800 && code <= 0xDBFF; }
function MyApp_IsLowSurrogate(code) { return code >= 0xDC00 && code <= 0xDFFF; }

// text.substring(from, to), with both ends moved outwards so no surrogate pair is split.
function MyApp_SafeSlice(text, from, to) {
  if (from > 0 && from < text.length && MyApp_IsLowSurrogate(text.charCodeAt(from)) &&
      MyApp_IsHighSurrogate(text.charCodeAt(from - 1)))
    from -= 1;
  if (to > 0 && to < text.length && MyApp_IsLowSurrogate(text.charCodeAt(to)) &&
      MyApp_IsHighSurrogate(text.charCodeAt(to - 1)))
    to += 1;
  return text.substring(from, to);
}

// Letters and digits of scripts written with spaces between words: a context never starts or
// ends inside such a word (the cut moves to the space, never into the hit itself).
function MyApp_IsWordChar(c) { return /[A-Za-z0-9\u00C0-\u024F'\u2019]/.test(c); }

function MyApp_WholeWords(text, from, to, hitStart, hitEnd) {
  if (from > 0 && MyApp_IsWordChar(text.charAt(from - 1)) && MyApp_IsWordChar(text.charAt(from))) {
    var f = from;
    while (f < hitStart && MyApp_IsWordChar(text.charAt(f))) ++f;
    if (f < hitStart) from = f;
  }
  if (to < text.length && MyApp_IsWordChar(text.charAt(to - 1)) && MyApp_IsWordChar(text.charAt(to))) {
    var t = to;
    while (t > hitEnd && MyApp_IsWordChar(text.charAt(t - 1))) --t;
    if (t > hitEnd) to = t;
  }
  return [from, to];
}

function MyApp_RemoveAllHighlights() {
  var marks = document.querySelectorAll('span.MyAppHighlight');
  for (var i = 0; i < marks.length; ++i) {
    var span = marks[i];
    var parent = span.parentNode;
    if (!parent) continue;
    while (span.firstChild) parent.insertBefore(span.firstChild, span);
    parent.removeChild(span);
    parent.normalize();
  }
}

// Elements that start a new block of text: a hit never runs from one into the next.
var MyApp_Blocks = {
  ADDRESS: 1, ARTICLE: 1, ASIDE: 1, BLOCKQUOTE: 1, BODY: 1, CAPTION: 1, DD: 1, DIV: 1, DL: 1,
  DT: 1, FIGCAPTION: 1, FIGURE: 1, FOOTER: 1, H1: 1, H2: 1, H3: 1, H4: 1, H5: 1, H6: 1,
  HEADER: 1, HR: 1, LI: 1, OL: 1, P: 1, PRE: 1, SECTION: 1, TABLE: 1, TD: 1, TH: 1, TR: 1, UL: 1
};

function MyApp_BlockOf(node) {
  for (var e = node.parentNode; e; e = e.parentNode)
    if (e.nodeType === 1 && MyApp_Blocks[e.nodeName]) return e;
  return null;
}

// The text nodes of the body that show text, with where each starts in their joined text. A
// line break stands between blocks (and for <br>) in the joined text; it belongs to no node.
function MyApp_TextNodes() {
  var nodes = [], starts = [], breaks = {}, text = '', lastBlock = null;
  if (!document.body) return { nodes: nodes, starts: starts, breaks: breaks, text: text };
  function addBreak() {
    if (text.length === 0 || breaks[text.length - 1]) return;
    breaks[text.length] = true;
    text += '\n';
  }
  var walker = document.createTreeWalker(document.body,
                                         NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, null);
  for (var n = walker.nextNode(); n; n = walker.nextNode()) {
    if (n.nodeType === 1) {
      if (n.nodeName === 'BR') addBreak();
      continue;
    }
    var parent = n.parentNode ? n.parentNode.nodeName : '';
    if (parent === 'SCRIPT' || parent === 'STYLE' || parent === 'NOSCRIPT' ||
        parent === 'TEXTAREA' || parent === 'TITLE')
      continue;
    if (!n.nodeValue) continue;
    var block = MyApp_BlockOf(n);
    if (block !== lastBlock) addBreak();
    lastBlock = block;
    nodes.push(n);
    starts.push(text.length);
    text += n.nodeValue;
  }
  return { nodes: nodes, starts: starts, breaks: breaks, text: text };
}

function MyApp_SpansBreak(breaks, from, to) {
  for (var i = from; i < to; ++i)
    if (breaks[i]) return true;
  return false;
}

// Index of the node holding character `offset` of the joined text.
function MyApp_NodeAt(starts, offset) {
  var lo = 0, hi = starts.length - 1;
  while (lo < hi) {
    var mid = (lo + hi + 1) >> 1;
    if (starts[mid] <= offset) lo = mid; else hi = mid - 1;
  }
  return lo;
}

// Where the range starts in the chapter's flow: [x within the column, top of the flow].
function MyApp_FlowPosition(range) {
  var rects = range.getClientRects();
  var rect = rects.length > 0 ? rects[0] : range.getBoundingClientRect();
  var width = window.innerWidth || document.documentElement.clientWidth || 320;
  var height = window.innerHeight || document.documentElement.clientHeight || 1;
  var x = rect.left + (window.scrollX || 0);
  var y = rect.top + (window.scrollY || 0);
  var column = Math.max(0, Math.floor(x / width));
  var top = Math.min(Math.max(Math.floor(y), 0), Math.max(Math.floor(height) - 1, 0));
  return [Math.max(0, Math.floor(x - column * width)), column * Math.floor(height) + top];
}

function MyApp_Mark(node, from, to) {
  var value = node.nodeValue;
  if (from >= to || from >= value.length) return;
  var hit = from > 0 ? node.splitText(from) : node;
  if (to - from < hit.nodeValue.length) hit.splitText(to - from);
  var span = document.createElement('span');
  span.className = 'MyAppHighlight';
  span.style.backgroundColor = 'yellow';
  span.style.color = 'black';
  hit.parentNode.insertBefore(span, hit);
  span.appendChild(hit);
}

function MyApp_HighlightAllOccurencesOfString(keyword) {
  MyApp_RemoveAllHighlights();
  results = '';
  MyApp_SearchResultCount = 0;
  if (typeof keyword !== 'string' || keyword.length === 0) return 0;

  var all = MyApp_TextNodes();
  var needle = MyApp_Lower(keyword);
  var haystack = MyApp_Lower(all.text);
  var hits = [];
  for (var at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + needle.length)) {
    if (MyApp_SpansBreak(all.breaks, at, at + needle.length)) {
      at -= needle.length - 1; // look again from the next character
      continue;
    }
    var first = MyApp_NodeAt(all.starts, at);
    var last = MyApp_NodeAt(all.starts, at + needle.length - 1);
    var range = document.createRange();
    range.setStart(all.nodes[first], at - all.starts[first]);
    range.setEnd(all.nodes[last], at + needle.length - all.starts[last]);
    var position = MyApp_FlowPosition(range);
    var bounds = MyApp_WholeWords(all.text, Math.max(0, at - MyApp_ContextBefore),
                                  Math.min(all.text.length, at + needle.length + MyApp_ContextAfter),
                                  at, at + needle.length);
    var context = MyApp_SafeSlice(all.text, bounds[0], bounds[1]);
    context = context.replace(/\s+/g, ' ').replace(/^ | $/g, '');
    hits.push({ at: at, first: first, last: last,
                entry: position[0] + ',' + position[1] + ',' + escape(context) });
  }

  // Marks go in from the last hit backwards, so the offsets still to be marked stay valid.
  for (var h = hits.length - 1; h >= 0; --h) {
    var hit = hits[h];
    var end = hit.at + needle.length;
    for (var k = hit.last; k >= hit.first; --k) {
      var nodeStart = all.starts[k];
      var node = all.nodes[k];
      var from = Math.max(hit.at - nodeStart, 0);
      var to = Math.min(end - nodeStart, node.nodeValue.length);
      MyApp_Mark(node, from, to);
    }
  }

  var entries = [];
  for (var e = 0; e < hits.length; ++e) entries.push(hits[e].entry);
  results = entries.join(';');
  MyApp_SearchResultCount = hits.length;
  return hits.length;
}
