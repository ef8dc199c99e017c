(function () {
  'use strict';
  var each = function (list, f) { Array.prototype.forEach.call(list, f); };
  var figure = function (cell) { return Number(cell.textContent.replace(/[^0-9.-]/g, '')); };
  each(document.querySelectorAll('table.sortable'), function (table) {
    var heads = table.tHead.rows[0].cells;
    var body = table.tBodies[0];
    each(heads, function (th, column) {
      var button = document.createElement('button');
      button.type = 'button';
      while (th.firstChild) button.appendChild(th.firstChild);
      th.appendChild(button);
      button.addEventListener('click', function () {
        var numeric = th.classList.contains('n');
        var state = th.getAttribute('aria-sort');
        var down = state ? state === 'ascending' : numeric;
        var rows = Array.prototype.slice.call(body.rows);
        rows.sort(function (a, b) {
          var x = a.cells[column], y = b.cells[column];
          var d = numeric ? figure(x) - figure(y) : x.textContent.localeCompare(y.textContent);
          return down ? -d : d;
        });
        each(rows, function (row) { body.appendChild(row); });
        each(heads, function (h) { h.removeAttribute('aria-sort'); });
        th.setAttribute('aria-sort', down ? 'descending' : 'ascending');
      });
    });
  });
  // A table box too wide for the page says so while more of it lies to the
  // right of what it shows.
  var boxes = document.querySelectorAll('.scroll');
  var more = function (box) {
    box.classList.toggle('cut', box.scrollLeft + box.clientWidth < box.scrollWidth - 1);
  };
  each(boxes, function (box) {
    more(box);
    box.addEventListener('scroll', function () { more(box); }, { passive: true });
  });
  // Again once the fonts are in, which change the tables' widths.
  var all = function () { each(boxes, more); };
  window.addEventListener('resize', all);
  window.addEventListener('load', all);
})();
