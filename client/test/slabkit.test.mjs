import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { JSDOM } from "jsdom";
import * as kit from "slabkit";
import * as layout from "../public/js/mvc/views/layouts/application.js";
import * as helpers from "../public/js/mvc/views/shared/_helpers.js";

const EVIL = `<img src=x onerror="alert('x')">&amp;\``;
const parse = (html) => JSDOM.fragment(html);
const noMarkup = (html) => {
  const fragment = parse(html);
  assert.equal(fragment.querySelector("img"), null, html);
  return fragment;
};

describe("escape", () => {
  const cases = [
    ["<b>", "&lt;b&gt;"],
    [`"a" & 'b'`, "&quot;a&quot; &amp; &#39;b&#39;"],
    ["`x`", "&#96;x&#96;"],
    ["&amp;", "&amp;amp;"],
    [null, ""],
    [undefined, ""],
    [0, "0"],
    [-12.5, "-12.5"],
  ];
  for (const [input, output] of cases) {
    test(`${JSON.stringify(input)} → ${output}`, () => assert.equal(kit.escape(input), output));
  }

  test("survives attribute and element positions intact", () => {
    const fragment = parse(`<a title="${kit.escape(EVIL)}">${kit.escape(EVIL)}</a>`);
    assert.equal(fragment.firstChild.getAttribute("title"), EVIL);
    assert.equal(fragment.firstChild.textContent, EVIL);
  });
});

describe("text arguments never become markup", () => {
  const drawn = [
    ["pageHeader", () => kit.pageHeader(EVIL)],
    ["cardWithHeader", () => kit.cardWithHeader(EVIL, "")],
    ["cardHeader", () => kit.cardHeader(EVIL)],
    ["emptyState", () => kit.emptyState(EVIL, EVIL)],
    ["inlineEmptyState", () => kit.inlineEmptyState(EVIL)],
    ["flash", () => kit.flash(EVIL)],
    ["alertBanner", () => kit.alertBanner(EVIL, EVIL, "")],
    ["badge", () => kit.badge(EVIL)],
    ["badgeLink", () => kit.badgeLink(EVIL, `/x"><img src=x>`)],
    ["statLabel", () => kit.statLabel(EVIL)],
    ["statValue", () => kit.statValue(EVIL)],
    ["iconBtn", () => kit.iconBtn(EVIL, "")],
    ["monthNav", () => kit.monthNav(`/a"><img src=x>`, [[EVIL, EVIL, true]], "/b")],
    ["tableHeader", () => kit.tableHeader(EVIL)],
    ["formField", () => kit.formField(EVIL, "")],
    [
      "formActions",
      () => kit.formActions(EVIL, { cancelHref: `/c"><img src=x>`, deleteLabel: EVIL }),
    ],
    ["modal", () => kit.modal(EVIL, "", { subtitle: EVIL, error: EVIL })],
  ];
  for (const [name, draw] of drawn) test(name, () => noMarkup(draw()));
});

describe("the html template", () => {
  test("escapes every value, in element text and attributes alike", () => {
    const drawn = kit.html`<a title="${EVIL}" data-n="${42}">${EVIL}</a>`;
    assert.ok(drawn instanceof kit.Html);
    const link = noMarkup(String(drawn)).firstChild;
    assert.equal(link.getAttribute("title"), EVIL);
    assert.equal(link.dataset.n, "42");
    assert.equal(link.textContent, EVIL);
  });

  test("takes its own output and kit output marked with markup as HTML", () => {
    const item = (text) => kit.html`<li>${text}</li>`;
    const cases = [
      [kit.html`<ul>${[item("a"), item("<b>")]}</ul>`, "<ul><li>a</li><li>&lt;b&gt;</li></ul>"],
      [kit.html`${kit.markup(kit.badge("x"))}`, kit.badge("x")],
      [kit.html`${kit.badge("x")}`, kit.escape(kit.badge("x"))],
      [kit.html`<p>${null}${undefined}${false}${0}</p>`, "<p>0</p>"],
      [kit.html`${[["a", ["<"]]]}`, "a&lt;"],
    ];
    for (const [drawn, text] of cases) assert.equal(String(drawn), text);
    assert.equal(kit.markup(kit.markup("<i>")).toString(), "<i>");
    // Kit html arguments and string contexts take the text.
    assert.equal(kit.card(kit.html`<p>${"&"}</p>`), kit.card("<p>&amp;</p>"));
    assert.equal(`${item("x")}` + item("y"), "<li>x</li><li>y</li>");
  });
});

describe("modal", () => {
  test("opens with a backdrop around a dialog that carries attrs and a close control", () => {
    const fragment = parse(
      kit.modal("Split", "<form id=f></form>", {
        size: "lg",
        attrs: `data-controller="split-form"`,
      }),
    );
    const backdrop = fragment.firstElementChild;
    assert.match(backdrop.className, /fixed inset-0/);
    const dialog = backdrop.querySelector("[data-controller=split-form]");
    assert.ok(dialog);
    assert.ok(dialog.querySelector("[data-close-modal]"));
    assert.ok(dialog.querySelector("#f"));
  });
});

describe("formats", () => {
  test("money, dates and months", () => {
    assert.equal(kit.formatCurrency(1234.5), "$1,234.50");
    assert.equal(kit.formatCurrency(-7), "-$7.00");
    assert.equal(kit.formatCurrency(null), "$0.00");
    assert.equal(kit.formatDate("2024-05-03"), "May 3, 2024");
    assert.equal(kit.formatDate("2024-01-01"), "Jan 1, 2024");
    assert.equal(kit.monthLabel("2024-12"), "December 2024");
    assert.equal(kit.currentMonth(new Date(2024, 0, 31, 23, 59)), "2024-01");
  });

  test("a progress bar stays within its track", () => {
    const width = (pct) => /width:(\d+(?:\.\d+)?)%/.exec(kit.progressBar(pct))[1];
    assert.deepEqual([-5, 42.5, 180, NaN].map(width), ["0", "42.5", "100", "0"]);
  });
});

describe("form controls", () => {
  test("a textarea shows the value given among its attributes", () => {
    const area = parse(
      kit.formTextarea(`data-note-limit-value="40" name="notes" value="a &amp; b"`),
    ).firstElementChild;
    assert.equal(area.value, "a & b");
    assert.equal(area.getAttribute("name"), "notes");
    assert.equal(area.getAttribute("data-note-limit-value"), "40");
    assert.equal(area.hasAttribute("value"), false);
    const blank = parse(kit.formTextarea(`data-note-limit-value="40"`)).firstElementChild;
    assert.equal(blank.value, "");
    assert.equal(blank.getAttribute("data-note-limit-value"), "40");
  });

  test("statGrid lays out its tiles by the responsive breakpoint", () => {
    const grid = parse(
      kit.statGrid([{ html: "a" }, { html: "b", bg: "bg-yellow-400" }, { html: "c" }], {
        responsive: "sm",
        mb: "mb-6",
      }),
    ).firstElementChild;
    assert.deepEqual([...grid.classList].slice(0, 3), ["grid", "grid-cols-1", "sm:grid-cols-3"]);
    assert.ok(grid.classList.contains("mb-6"));
    assert.ok(grid.children[1].classList.contains("bg-yellow-400"));
  });
});

test("the view helper modules pass the kit's functions through unchanged", () => {
  for (const module of [layout, helpers]) {
    for (const [name, fn] of Object.entries(module)) assert.equal(fn, kit[name], name);
  }
  assert.deepEqual(Object.keys(layout).sort(), [
    "alertBanner",
    "alertBox",
    "badgeLink",
    "card",
    "cardHeader",
    "cardWithHeader",
    "dataRow",
    "dividedList",
    "emptyState",
    "flash",
    "formActions",
    "formCard",
    "iconBtn",
    "inlineEmptyState",
    "modal",
    "monthNav",
    "pageHeader",
    "scrollSentinel",
    "statGrid",
    "statLabel",
    "statValue",
  ]);
  assert.deepEqual(Object.keys(helpers).sort(), [
    "badge",
    "currencyInput",
    "currentMonth",
    "escape",
    "formField",
    "formInput",
    "formSelect",
    "formTextarea",
    "formatCurrency",
    "formatDate",
    "monthLabel",
    "progressBar",
  ]);
});
