// Draws the highlight report from the page's JSON data block. Every text
// that comes from the scenario goes into the page through textContent or a
// data attribute, never as markup. Large trees stay usable: a subtree with
// no marked node starts collapsed, a node draws its first children only
// until asked for more, and the filter box opens the way to a node.
(function () {
  'use strict';

  var UNMARKED_SHOWN = 50;  // unmarked children drawn under one node before "more"
  var MARKED_SHOWN = 200;   // children with a mark (in them or below) drawn before "more"
  var MORE = 1000;          // what one "more" adds
  var DRAW_BUDGET = 3000;   // rows that one drawing makes at most, besides the way to found nodes
  var ITEMS_PAGE = 200;     // input items drawn before "more"
  var FOUND_LIMIT = 500;    // nodes that one filter opens the way to
  var GROUP_OPEN = 200;     // a group of up to this many calls opens with its item

  var data = JSON.parse(document.getElementById('report-data').textContent);

  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined && text !== null) e.textContent = String(text);
    return e;
  }
  function add(parent, child) {
    parent.appendChild(child);
    return child;
  }
  function count(n, one, many) {
    return n + ' ' + (n === 1 ? one : many || one + 's');
  }
  function fact(dl, name, value, cls) {
    add(dl, el('dt', null, name));
    return add(dl, el('dd', cls, value));
  }

  // ---- marks

  function selBadge(flag, times) {
    var b = el('span', 'badge s', 'S flag ' + flag + (times > 1 ? ' \u00d7' + times : ''));
    b.title = 'received by the selection set (AddElement, flag ' + flag + ')';
    return b;
  }
  function hlBadge(times) {
    var b = el('span', 'badge h', 'H' + (times > 1 ? ' \u00d7' + times : ''));
    b.title = 'received by the highlight set (AddToHighlight)';
    return b;
  }
  // Flags as received, [1, 1, 0] -> [[1, 2], [0, 1]] in order of first arrival.
  function flagRuns(flags) {
    var out = [];
    for (var i = 0; i < flags.length; i++) {
      var hit = null;
      for (var k = 0; k < out.length; k++) if (out[k][0] === flags[i]) hit = out[k];
      if (hit) hit[1]++;
      else out.push([flags[i], 1]);
    }
    return out;
  }
  // Marks a row element: classes, badges and the data attributes that a
  // reader of the page (and its test) uses.
  function markRow(r, path, flags, highlights, into) {
    r.dataset.path = path;
    if (flags.length) {
      r.classList.add('sel');
      r.dataset.sel = flags.join(',');
      flagRuns(flags).forEach(function (f) { add(into, selBadge(f[0], f[1])); });
    }
    if (highlights) {
      r.classList.add('hl');
      r.dataset.hl = String(highlights);
      add(into, hlBadge(highlights));
    }
  }

  // ---- trees

  function Tree(box, t) {
    var n = t.n.length;
    var parent = t.p;
    var first = new Int32Array(n).fill(-1);
    var next = new Int32Array(n).fill(-1);
    var last = new Int32Array(n).fill(-1);
    var depth = new Int32Array(n);
    var i;
    // Nodes come parent first: one pass links every child.
    for (i = 1; i < n; i++) {
      var p = parent[i];
      depth[i] = depth[p] + 1;
      if (first[p] < 0) first[p] = i;
      else next[last[p]] = i;
      last[p] = i;
    }
    var marked = new Uint8Array(n);
    var sel = {};
    var hl = {};
    t.m.forEach(function (m) {
      marked[m[0]] = 1;
      sel[m[0]] = m[1];
      hl[m[0]] = m[2];
    });
    var below = new Uint8Array(n);  // a marked node further down
    for (i = n - 1; i > 0; i--) {
      if (marked[i] || below[i]) below[parent[i]] = 1;
    }
    var open = below.slice();
    var forced = new Uint8Array(n);  // shown whatever the paging (on the way to a found node)
    var extra = new Int32Array(n);   // children drawn beyond the first ones, by "more"
    var found = new Uint8Array(n);

    function pathOf(k) {
      var names = [];
      for (var j = k; j >= 0; j = parent[j]) names.push(t.n[j]);
      return names.reverse().join('/');
    }
    function indent(r, d) {
      r.style.marginLeft = Math.min(d, 40) * 1.2 + 'em';
      r.dataset.d = String(d);
    }
    function row(k) {
      var r = el('div', 'row');
      r.dataset.i = String(k);
      indent(r, depth[k]);
      if (first[k] >= 0) {
        var tw = add(r, el('button', 'tw', open[k] ? '\u25be' : '\u25b8'));
        tw.type = 'button';
        tw.setAttribute('aria-expanded', open[k] ? 'true' : 'false');
        tw.title = open[k] ? 'collapse' : 'expand';
      } else {
        add(r, el('span', 'tw leaf', '\u00b7'));
      }
      if (depth[k] > 40) add(r, el('span', 'deep', 'level ' + depth[k]));
      add(r, el('span', 'name', t.n[k]));
      if (t.t[k] >= 0) add(r, el('span', 'nt', 'node type ' + t.t[k]));
      if (marked[k]) markRow(r, pathOf(k), sel[k], hl[k], r);
      if (found[k]) r.classList.add('found');
      return r;
    }
    function moreRow(p, marks, plain) {
      var r = el('div', 'row more');
      r.dataset.p = String(p);
      indent(r, depth[p] + 1);
      var hidden = marks + plain;
      add(r, el('span', 'note', '\u2026 ' + count(hidden, 'more node') +
                                    (marks ? ' (' + marks + ' with a mark in or below them)' : ' without a mark') + ' '));
      var b = add(r, el('button', 'showmore', hidden > MORE ? 'show ' + MORE + ' more' : 'show them'));
      b.type = 'button';
      b.dataset.more = String(MORE);
      if (hidden > MORE) {
        var all = add(r, el('button', 'showmore', 'show all'));
        all.type = 'button';
        all.dataset.more = String(n);
      }
      return r;
    }
    // The drawn rows under `top`, in order, into `frag`; no recursion, so
    // that a chain of any depth draws.
    function rowsBelow(top, frag) {
      var left = DRAW_BUDGET;
      // node, next child, marked shown, unmarked shown, marked hidden, unmarked hidden
      var stack = [[top, first[top], 0, 0, 0, 0]];
      while (stack.length) {
        var s = stack[stack.length - 1];
        if (s[1] < 0) {
          if (s[4] + s[5]) frag.appendChild(moreRow(s[0], s[4], s[5]));
          stack.pop();
          continue;
        }
        var c = s[1];
        s[1] = next[c];
        if (!forced[c]) {
          var m = marked[c] || below[c] ? 2 : 3;
          if (left <= 0 || s[m] >= (m === 2 ? MARKED_SHOWN : UNMARKED_SHOWN) + extra[s[0]]) {
            s[m + 2]++;
            continue;
          }
          s[m]++;
          left--;
        }
        frag.appendChild(row(c));
        if (open[c] && first[c] >= 0) stack.push([c, first[c], 0, 0, 0, 0]);
      }
    }
    function draw() {
      box.textContent = '';
      if (!n) return;
      var frag = document.createDocumentFragment();
      frag.appendChild(row(0));
      if (open[0]) rowsBelow(0, frag);
      box.appendChild(frag);
    }
    function removeBelow(r) {
      var d = +r.dataset.d;
      while (r.nextElementSibling && +r.nextElementSibling.dataset.d > d) {
        r.nextElementSibling.remove();
      }
    }
    function redrawBelow(r) {
      removeBelow(r);
      var k = +r.dataset.i;
      if (!open[k]) return;
      var frag = document.createDocumentFragment();
      rowsBelow(k, frag);
      r.after(frag);
    }
    box.addEventListener('click', function (e) {
      var r = e.target.closest('.row');
      if (!r) return;
      if (e.target.classList.contains('tw') && e.target.tagName === 'BUTTON') {
        var k = +r.dataset.i;
        open[k] = open[k] ? 0 : 1;
        e.target.textContent = open[k] ? '\u25be' : '\u25b8';
        e.target.setAttribute('aria-expanded', open[k] ? 'true' : 'false');
        e.target.title = open[k] ? 'collapse' : 'expand';
        redrawBelow(r);
      } else if (e.target.classList.contains('showmore')) {
        var p = +r.dataset.p;
        extra[p] = Math.min(n, extra[p] + +e.target.dataset.more);
        var pr = box.querySelector('.row[data-i="' + p + '"]');
        if (pr) redrawBelow(pr);
      }
    });
    this.draw = draw;
    // Opens the way to every node whose id contains `q` (any case); the
    // number found, drawn or not.
    this.filter = function (q) {
      forced.fill(0);
      found.fill(0);
      var hits = 0;
      var firstHit = -1;
      if (q) {
        var needle = q.toLowerCase();
        for (var k = 0; k < n; k++) {
          if (t.n[k].toLowerCase().indexOf(needle) < 0) continue;
          hits++;
          if (hits > FOUND_LIMIT) continue;
          if (firstHit < 0) firstHit = k;
          found[k] = 1;
          forced[k] = 1;
          for (var a = parent[k]; a >= 0 && !forced[a]; a = parent[a]) {
            forced[a] = 1;
            open[a] = 1;
          }
        }
      }
      draw();
      if (firstHit >= 0) {
        var r = box.querySelector('.row[data-i="' + firstHit + '"]');
        if (r) r.scrollIntoView({block: 'center'});
      }
      return hits;
    };
  }

  // ---- editors

  function drawEditor(parent, e) {
    var box = add(parent, el('div', 'editor'));
    box.dataset.editor = e.name;
    var h = add(box, el('h3', null, 'editor '));
    add(h, el('span', 'id', e.name));
    var sets = add(box, el('ul', 'sets'));
    e.sets.forEach(function (s) {
      if (s.kind === 'selection') box.dataset.selectionSet = s.id;
      else box.dataset.highlightSet = s.id;
      var li = add(sets, el('li', s.kind === 'selection' ? 'set-s' : 'set-h'));
      add(li, el('span', s.kind === 'selection' ? 'badge s' : 'badge h',
                 s.kind === 'selection' ? 'S' : 'H'));
      add(li, el('span', null, ' ' + s.kind + ' set '));
      add(li, el('span', 'id', s.id));
      add(li, el('span', null, s.touched ? ': received ' + s.received + ', emptied ' + s.emptied +
                                               ', dispatched ' + s.dispatched
                                         : ': untouched'));
    });
    if (!e.sets.length) add(sets, el('li', 'note', 'no selection or highlight set'));
    if (e.tree) {
      var bar = add(box, el('div', 'filter'));
      var input = add(bar, el('input'));
      input.type = 'search';
      input.placeholder = 'find a node by id';
      input.setAttribute('aria-label', 'find a node of ' + e.name + ' by id');
      var said = add(bar, el('span', 'found-count'));
      var treeBox = add(box, el('div', 'tree'));
      var tree = new Tree(treeBox, e.tree);
      tree.draw();
      var timer = 0;
      input.addEventListener('input', function () {
        clearTimeout(timer);
        timer = setTimeout(function () {
          var q = input.value.trim();
          var hits = tree.filter(q);
          said.textContent = q ? count(hits, 'node') + ' found' +
                                     (hits > FOUND_LIMIT ? ' (the first ' + FOUND_LIMIT + ' shown)' : '')
                               : '';
        }, 150);
      });
    } else {
      add(box, el('p', 'note', e.note));
    }
    if (e.outside.length) {
      add(box, el('h4', null, e.tree ? 'Paths outside the tree' : 'Paths received'));
      var ul = add(box, el('ul', 'outside'));
      e.outside.forEach(function (o) {
        var li = add(ul, el('li', 'row'));
        add(li, el('span', 'name', o[0]));
        markRow(li, o[0], o[1], o[2], li);
      });
    }
  }

  function drawSetList(parent, title, sets) {
    if (!sets.length) return;
    add(parent, el('h3', null, title));
    var ul = add(parent, el('ul', 'loose'));
    sets.forEach(function (s) {
      var li = add(ul, el('li'));
      add(li, el('span', null, s.kind + ' set '));
      add(li, el('span', 'id', s.id));
      add(li, el('span', null, s.touched ? ': received ' + s.received + ', emptied ' + s.emptied +
                                               ', dispatched ' + s.dispatched
                                         : ': untouched'));
      if (s.paths.length) {
        var inner = add(li, el('ul', 'outside'));
        s.paths.forEach(function (o) {
          var r = add(inner, el('li', 'row'));
          add(r, el('span', 'name', o[0]));
          markRow(r, o[0], o[1], o[2], r);
        });
      }
    });
  }

  // ---- calls

  function callItem(c) {
    // [text, result or null, failed, fault or null]
    var li = el('li', c[2] ? 'call failed' : 'call');
    add(li, el('code', null, c[0]));
    if (c[1] !== null) {
      add(li, el('span', c[2] ? 'res bad' : 'res', (c[2] ? '\u2717 ' : '\u2192 ') + c[1]));
    }
    if (c[3] !== null) {
      li.classList.add('faulted');
      add(li, el('span', 'badge fault', 'FAULT ' + c[3]));
    }
    return li;
  }
  // A <details> whose content is drawn the first time it opens.
  function lazy(details, fill) {
    var done = false;
    details.addEventListener('toggle', function () {
      if (details.open && !done) {
        done = true;
        fill(details);
      }
    });
    return details;
  }
  function drawGroup(parent, g) {
    var d = add(parent, el('details', 'group'));
    var s = add(d, el('summary'));
    add(s, el('span', 'label', g.label));
    add(s, el('span', 'count', ' \u2014 ' + count(g.count, 'call')));
    if (g.failed) add(s, el('span', 'badge bad', '\u2717 ' + count(g.failed, 'failed call')));
    if (g.faults) add(s, el('span', 'badge fault', 'FAULT \u00d7' + g.faults));
    lazy(d, function () {
      if (g.calls === null) {
        add(d, el('p', 'note', 'These calls are not kept on the page (it keeps ' +
                                   data.callsPerStep + ' calls per step); ' +
                                   '`qorksrx-sim run --trace` prints them all.'));
        return;
      }
      var ol = add(d, el('ol', 'calls'));
      g.calls.forEach(function (c) { add(ol, callItem(c)); });
    });
    if (g.count <= GROUP_OPEN) d.open = true;
  }
  function drawItem(parent, item, k) {
    var d = el('details', 'item');
    d.dataset.item = String(k);
    var s = add(d, el('summary'));
    add(s, el('span', 'label', item.label));
    if (item.path) s.title = 'open for the whole path';
    add(s, el('span', item.published || item.handedOver ? 'outcome lit' : 'outcome dark',
              ' \u2014 ' + item.outcome));
    if (item.failed) add(s, el('span', 'badge bad', '\u2717 ' + count(item.failed, 'failed call')));
    if (item.faults) add(s, el('span', 'badge fault', 'FAULT \u00d7' + item.faults));
    lazy(d, function () {
      if (item.path) {
        var whole = add(d, el('p', 'wholepath', 'whole path: '));
        add(whole, el('span', 'id', item.path));
      }
      if (!item.groups.length) add(d, el('p', 'note', 'no platform call was made for it'));
      item.groups.forEach(function (g) { drawGroup(d, g); });
    });
    parent.appendChild(d);
  }
  // The items in pages; with more than a page of them, a filter box that
  // keeps the items whose label or outcome holds its text (any case).
  function drawItems(parent, items) {
    var input = null;
    if (items.length > ITEMS_PAGE) {
      var bar = add(parent, el('div', 'filter'));
      input = add(bar, el('input'));
      input.type = 'search';
      input.placeholder = 'find an item';
      input.setAttribute('aria-label', 'find an input item');
    }
    var box = add(parent, el('div', 'items'));
    var chosen = items.map(function (item, k) { return k; });
    var shown = 0;
    var more = null;
    function page() {
      var end = Math.min(chosen.length, shown + ITEMS_PAGE);
      var frag = document.createDocumentFragment();
      for (; shown < end; shown++) drawItem(frag, items[chosen[shown]], chosen[shown]);
      box.appendChild(frag);
      if (more) more.remove();
      more = null;
      if (shown < chosen.length) {
        more = add(box, el('button', 'showmore', 'show ' +
                                                 Math.min(ITEMS_PAGE, chosen.length - shown) +
                                                 ' more of ' + chosen.length + ' items'));
        more.type = 'button';
        more.addEventListener('click', page);
      }
    }
    page();
    if (!input) return;
    var timer = 0;
    input.addEventListener('input', function () {
      clearTimeout(timer);
      timer = setTimeout(function () {
        var q = input.value.trim().toLowerCase();
        chosen = [];
        items.forEach(function (item, k) {
          if (!q || item.label.toLowerCase().indexOf(q) >= 0 ||
              (item.path && item.path.toLowerCase().indexOf(q) >= 0) ||
              item.outcome.toLowerCase().indexOf(q) >= 0) {
            chosen.push(k);
          }
        });
        box.textContent = '';
        more = null;
        shown = 0;
        page();
      }, 150);
    });
  }

  // ---- faults that never acted

  // One line for a fault of the scenario that changed no call: its place in
  // the file, what it was aimed at, and for one of the whole scenario, how
  // long it stood.
  function idleFaultItem(f) {
    var li = el('li', 'idlefault');
    li.dataset.pointer = f.pointer;
    add(li, el('span', null, f.failCall !== null ? 'failCall ' : 'fault '));
    add(li, el('code', null, f.pointer));
    add(li, el('span', null, ' never changed a call'));
    if (f.failCall !== null) {
      add(li, el('span', null, ': call ' + f.failCall + ' never came (the step made ' +
                               count(f.stepCalls, 'platform call') + ')'));
      return li;
    }
    if (f.op !== null) {
      add(li, el('span', null, ' (' + f.kind + ' '));
      add(li, el('code', null, f.op));
      if (f.target !== null) {
        add(li, el('span', null, ' on '));
        add(li, el('span', 'id', f.target));
      } else {
        add(li, el('span', null, ' on any object'));
      }
      if (f.through !== null) add(li, el('span', null, ', through ' + f.through));
      add(li, el('span', null, ')'));
    }
    if (f.clearedBy !== null) {
      add(li, el('span', null, ' before '));
      var a = add(li, el('a', null, 'step ' + f.clearedBy));
      a.href = '#step-' + f.clearedBy;
      add(li, el('span', null, ' cleared the faults'));
    }
    return li;
  }
  function drawIdleFaults(parent, faults) {
    var ul = add(parent, el('ul', 'idlefaults'));
    faults.forEach(function (f) { add(ul, idleFaultItem(f)); });
    return ul;
  }

  // ---- the page

  var ABOUT_RESULTS = 'about-results';
  function unwrittenLink(parent, before, after) {
    add(parent, el('span', 'note', before));
    var a = add(parent, el('a', null, 'why'));
    a.href = '#' + ABOUT_RESULTS;
    add(parent, el('span', 'note', after));
  }

  var page = document.getElementById('report');
  document.title = 'qorksrx-sim report: ' + data.file;
  var head = add(page, el('header'));
  add(head, el('h1', null, 'Highlight report'));
  var about = add(head, el('p', 'file', 'scenario '));
  add(about, el('span', 'id', data.file));
  if (data.description) add(head, el('p', 'description', data.description));
  if (data.idleFaults.length) {
    var idle = add(head, el('div', 'scenariofaults'));
    idle.id = 'scenario-faults';
    add(idle, el('p', 'bad', count(data.idleFaults.length, 'fault') + ' of the scenario as a whole ' +
                             (data.idleFaults.length === 1 ? 'never acted: it tests' : 'never acted: they test') +
                             ' nothing (qorksrx-sim test fails)'));
    drawIdleFaults(idle, data.idleFaults);
  }
  add(head, el('p', data.auditClean ? 'auditline ok' : 'auditline bad',
               data.auditClean ? 'host audit: clean (every reference given back, everything freed)'
                               : 'host audit: PROBLEMS (see the steps)'));

  var overview = add(head, el('div', 'overview'));
  var legend = add(overview, el('div', 'legend'));
  add(legend, el('h2', null, 'Legend'));
  var lg = add(legend, el('ul'));
  var l1 = add(lg, el('li'));
  add(add(l1, el('span', 'row sel', 'Node ')), selBadge(1, 1));
  add(l1, el('span', null, ' solid frame, bold: the selection set received its path (AddElement, with the flag)'));
  var l2 = add(lg, el('li'));
  add(add(l2, el('span', 'row hl', 'Node ')), hlBadge(1));
  add(l2, el('span', null, ' dashed frame, italic: the highlight set received its path (AddToHighlight)'));
  var l3 = add(lg, el('li'));
  add(l3, el('span', 'badge bad', '\u2717 E_FAIL'));
  add(l3, el('span', null, ' a platform call that failed, with its result; '));
  add(l3, el('span', 'badge fault', 'FAULT'));
  add(l3, el('span', null, ' a call that a fault of the scenario changed'));
  add(lg, el('li', null, '\u25b8 a collapsed node (its subtree has no mark), \u25be an open one; ' +
                          '\u00d7n: received n times'));

  var toc = add(overview, el('nav', 'toc'));
  add(toc, el('h2', null, 'Steps'));
  var tocList = add(toc, el('ol'));

  data.steps.forEach(function (s, k) {
    var n = k + 1;
    var li = add(tocList, el('li'));
    var a = add(li, el('a', null, s.title || s.call));
    a.href = '#step-' + n;
    add(li, el('span', null, ' \u2014 '));
    add(li, el('span', s.ok ? 'res' : s.resultUnwritten ? 'res initial' : 'res bad', s.resultText));
    if (s.resultUnwritten) unwrittenLink(li, ' (initial value: ', ')');
    add(li, el('span', null, ', ' + count(s.published, 'element') + ' published'));
    if (s.expect !== null) {
      var bad = s.expect.mismatches.length;
      add(li, el('span', bad ? 'res bad' : 'met',
                 ', ' + (bad ? count(bad, 'mismatch', 'mismatches') : 'as expected')));
    }
    if (s.idleFaults.length) {
      add(li, el('span', 'res bad', ', ' + count(s.idleFaults.length, 'fault') + ' never acted'));
    }

    var sec = add(page, el('section', 'step'));
    sec.id = 'step-' + n;
    sec.dataset.step = String(n);
    var h = add(sec, el('h2', null, 'Step ' + n));
    if (s.title) add(h, el('span', 'title', ': ' + s.title));
    add(sec, el('p', 'callline')).appendChild(el('code', null, s.call));
    var dl = add(sec, el('dl', 'facts'));
    fact(dl, 'member', s.member);
    fact(dl, 'mode', s.modeName === null ? 'none (this member takes no mode)' : s.modeName);
    var res = fact(dl, 'result', s.resultText, s.ok ? 'res' : s.resultUnwritten ? 'res initial' : 'res bad');
    if (s.resultUnwritten) {
      add(res, el('span', 'note', ' \u2014 the result\'s initial value: the way of instances and ' +
                                   'references leaves the result unwritten '));
      unwrittenLink(res, '(', ')');
    }
    fact(dl, 'published', count(s.published, 'element') + ' (every set of the world together)');
    fact(dl, 'expectations', s.expect === null ? 'none: this step is not checked'
                             : s.expect.mismatches.length ? count(s.expect.mismatches.length, 'mismatch', 'mismatches')
                                                          : 'all met', s.expect === null ? 'note' : s.expect.mismatches.length ? 'res bad' : 'met');
    if (s.expect !== null && s.expect.mismatches.length) {
      var mm = add(sec, el('ul', 'mismatches'));
      s.expect.mismatches.forEach(function (m) { add(mm, el('li', null, m)); });
    }
    if (s.idleFaults.length) {
      fact(dl, 'faults', count(s.idleFaults.length, 'fault') + ' of the step never acted: ' +
                         'nothing tested by ' + (s.idleFaults.length === 1 ? 'it' : 'them'), 'res bad');
      drawIdleFaults(sec, s.idleFaults);
    }

    var eds = add(sec, el('div', 'editors'));
    s.editors.forEach(function (e) { drawEditor(eds, e); });
    drawSetList(sec, 'Sets of no editor', s.loose);

    if (s.content.length || s.xmanager.length) {
      add(sec, el('h3', null, 'Content highlighting and X manager calls'));
      var cl = add(sec, el('ul', 'othercalls'));
      s.content.forEach(function (c) {
        c.calls.forEach(function (text) {
          var li = add(cl, el('li', null, 'content highlighting of '));
          add(li, el('span', 'id', c.id));
          add(li, el('code', null, ' ' + text));
        });
      });
      s.xmanager.forEach(function (c) {
        c.calls.forEach(function (text) {
          var li = add(cl, el('li', null, 'X manager of '));
          add(li, el('span', 'id', c.id));
          add(li, el('code', null, ' ' + text));
        });
      });
    }

    add(sec, el('h3', null, 'Input items (' + s.items.length + ')'));
    if (s.items.length) drawItems(sec, s.items);
    else add(sec, el('p', 'note', 'none'));
    if (s.stepCalls.length) {
      var total = 0;
      s.stepCalls.forEach(function (g) { total += g.count; });
      var d = add(sec, el('details', 'stepcalls'));
      add(d, el('summary', null, 'Calls for the step as a whole (layout, windows, editors\' sets): ' +
                                     count(total, 'call')));
      lazy(d, function () { s.stepCalls.forEach(function (g) { drawGroup(d, g); }); });
    }
    if (!s.calls) add(sec, el('p', 'note', 'No journal: no platform call was recorded.'));
    if (s.audit.length) {
      add(sec, el('h3', 'bad', 'Audit'));
      var au = add(sec, el('ul', 'audit'));
      s.audit.forEach(function (line) { add(au, el('li', null, line)); });
    }
  });
  if (data.steps.some(function (s) { return s.resultUnwritten; })) {
    var why = add(page, el('section', 'about'));
    why.id = ABOUT_RESULTS;
    add(why, el('h2', null, 'Why a step that published paths can return E_FAIL'));
    add(why, el('p', null,
        'XHighlightInKSREditor starts from E_FAIL, and only some of the ways it resolves a path ' +
        'write the result: the build of a plain component\'s path, each path element of a ' +
        'representation (S_OK) and the steps of a port; the last one written stands. The way of ' +
        'instances and references never writes it. So a step whose paths all lead to instances ' +
        'or references returns E_FAIL (0x80004005) even when it published paths, and one plain ' +
        'component among them makes the result that component\'s build. XHighlightInRFLPEditor ' +
        'returns what XHighlightInKSREditor returned; XHighlightSelection what the last editor ' +
        'it went to returned.'));
    add(why, el('p', 'note', 'A step is marked "initial value" when every one of its input ' +
                               'items leads to an instance or a reference, no fault changed a ' +
                               'call, and the paths were resolved in the last editor prepared. ' +
                               'The scenario format\'s guide (docs/scenario-format.md of the ' +
                               'sources, "The result") says the same.'));
  }
  document.body.dataset.ready = 'true';
})();
