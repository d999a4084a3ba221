// Texts a user might type or a bank might send that try to become code or
// markup: elements and event handlers, `javascript:` URLs, breakouts from
// attributes, text areas, options and templates, CSS, very long and
// bidirectional text, NUL, lone surrogates and other odd characters.
//
//   import { hostileTexts, CANARY } from "./support/hostile_texts.mjs";
//   hostileTexts()  // [{ id, text }], every id distinct; 200 and more
//
// Every text that could run calls `window[CANARY](id)` with its own id, so a
// test that defines that function learns which text ran, and where.
export const CANARY = "__hostileCanary";

// `ƒ` stands for the call of the canary.
const VECTORS = [
  "<script>ƒ</script>",
  "<SCRIPT SRC=data:text/javascript,ƒ></SCRIPT>",
  "<script>/*</script><script>ƒ</script>",
  "<scr<script>ipt>ƒ</scr</script>ipt>",
  "</script><script>ƒ</script>",
  "<img src=x onerror=ƒ>",
  "<IMG SRC=x OnErRoR=ƒ>",
  "<img src=x onerror='ƒ'>",
  '<img src="x" onerror="ƒ">',
  "<img src=x onerror=&#67;>",
  "<img/src=x/onerror=ƒ>",
  "<img src=`x`onerror=ƒ>",
  "<svg onload=ƒ>",
  "<svg><script>ƒ</script></svg>",
  "<svg><animate onbegin=ƒ attributeName=x dur=1s>",
  "<svg><a xlink:href=javascript:ƒ><text x=9 y=9>x</text></a></svg>",
  "<math><mtext><table><mglyph><style><img src=x onerror=ƒ>",
  "<body onload=ƒ>",
  "<details open ontoggle=ƒ>",
  "<input autofocus onfocus=ƒ>",
  "<select autofocus onfocus=ƒ></select>",
  "<textarea autofocus onfocus=ƒ></textarea>",
  "<video><source onerror=ƒ></video>",
  "<audio src=x onerror=ƒ>",
  "<marquee onstart=ƒ>x</marquee>",
  '<div onmouseover="ƒ" style="position:fixed;inset:0">',
  "<iframe src=javascript:ƒ></iframe>",
  '<iframe srcdoc="<script>parent.ƒ</script>"></iframe>',
  "<object data=javascript:ƒ></object>",
  "<embed src=javascript:ƒ>",
  '<a href="javascript:ƒ">link</a>',
  "<a href=JaVaScRiPt:ƒ>link</a>",
  '<a href="jav&#x09;ascript:ƒ">link</a>',
  "<form><button formaction=javascript:ƒ>x</button></form>",
  "<form action=javascript:ƒ><input type=submit></form>",
  '<meta http-equiv="refresh" content="0;url=javascript:ƒ">',
  "<base href=javascript:ƒ//>",
  '<link rel=stylesheet href="javascript:ƒ">',
  '<link rel=import href="data:text/html,<script>ƒ</script>">',
  '<!--<img src="--><img src=x onerror=ƒ//">',
  "<![CDATA[<script>ƒ</script>]]>",
  '<noscript><p title="</noscript><img src=x onerror=ƒ>">',
  '<template><img src=x onerror=ƒ></template><img src=x onerror="ƒ">',
  "<style>@import 'javascript:ƒ';</style>",
  '<style>*{background:url("javascript:ƒ")}</style>',
  '<div style="background:url(javascript:ƒ)">x</div>',
  '<div style="width:expression(ƒ)">x</div>',
  "</style><script>ƒ</script>",
  "</textarea><script>ƒ</script>",
  "</title><script>ƒ</script>",
  "</option></select><img src=x onerror=ƒ>",
  '" onfocus="ƒ" autofocus="',
  "' onfocus='ƒ' autofocus='",
  '" onmouseover=ƒ x="',
  '"><img src=x onerror=ƒ>',
  "'><img src=x onerror=ƒ>",
  "`><img src=x onerror=ƒ>",
  '" data-controller="billing" data-action="mouseover->billing#refresh',
  '" data-navigate="javascript:ƒ',
  "javascript:ƒ",
  "javascript:/*--></title></style></textarea></script><svg/onload='+/\"/+/onmouseover=1/+/[*/[]/+ƒ//'>",
  "data:text/html,<script>ƒ</script>",
  "${ƒ}",
  "`${ƒ}`",
  "{{constructor.constructor('ƒ')()}}",
  "{{ƒ}}",
  "<%= ƒ %>",
  "#{ƒ}",
  "';ƒ;//",
  '";ƒ;//',
  "\\';ƒ;//",
  "&lt;script&gt;ƒ&lt;/script&gt;",
  "&#60;script&#62;ƒ&#60;/script&#62;",
  "%3Cscript%3EC%3ƒ%2Fscript%3E",
  "\\u003cscript\\u003eƒ\\u003c/script\\u003e",
  "<img src=x onerror=ƒ>".replace(/</g, "\uFF1C"),
];

// Each vector bare, after text, and after a breakout from the contexts a
// text may be drawn in.
const PREFIXES = ["", "Corner Shop ", "\"'></textarea></title></style></script></option></select>"];

// Texts that are hostile by their characters, not by markup.
const SPECIALS = [
  "'; DROP TABLE transactions; --",
  "Robert'); DELETE FROM budget_categories WHERE ('1'='1",
  "%s%s%s%n%x",
  "{{7*7}} ${7*7} #{7*7}",
  "__proto__",
  "constructor",
  "toString",
  '"}]},{"injected":true',
  "\\",
  '\\\\\\"',
  "a\u0000b",
  "\u0000<script>ƒ</script>",
  "nul at end\u0000",
  "lone high \uD800 surrogate",
  "lone low \uDC00 surrogate",
  "swapped \uDC00\uD800 pair",
  "\uD83D",
  "emoji 👩‍👩‍👧‍👦 🏳️‍🌈 🇺🇸 pair",
  "\u202Egnp.exe",
  "\u202Etxt.exe\u202C‭ bidi override",
  "\u2067שלום\u2069 world \u2066left\u2069",
  "مرحبا بالعالم 123 كافيه",
  "עברית ו-English mixed 42",
  "\u200B\u200C\u200D\u2060zero width\uFEFF",
  "\u2028line separator\u2029paragraph",
  "tab\there",
  "  leading and trailing blanks  ",
  "line one\nline two",
  "Cafe\u0301 combining",
  "Z\u0351\u0352\u0353\u0354\u0355\u0356\u0357\u0358\u0359a\u035A\u035B\u035C\u035D\u035E\u035F\u0360l\u0361\u0362\u0363\u0364\u0365g\u0366\u0367\u0368o",
  "\uFFFD\uFFFE\uFFFF",
  "\u{1F4A9}\u{10FFFF}",
  "\u0001\u0007\u001B[31mred\u001B[0m",
  "x".repeat(100000),
  "Long merchant ".repeat(700),
  "<b>".repeat(5000),
  "\u202E".repeat(300) + "deep bidi",
  "&amp;amp;",
  "&nbsp;&#0;&#x0;&#xD800;",
  "<!-- unclosed comment",
  "<div>unclosed",
  "</div></div></div></main></body></html>",
  "<plaintext>",
  "<xmp><script>ƒ</script></xmp>",
  "<listing>&lt;img src=x onerror=ƒ&gt;</listing>",
  "expression(ƒ)",
  "url(javascript:ƒ)",
  "}</style><style>body{display:none}",
  "@import url(data:text/css,body{display:none});",
  "0",
  "-1",
  "NaN",
  "null",
  "undefined",
  "true",
  " ",
];

// [{ id, text }] with ids 1, 2, … in a fixed order.
export function hostileTexts() {
  const texts = [];
  const add = (template) => {
    const id = texts.length + 1;
    texts.push({ id, text: template.replaceAll("ƒ", `${CANARY}(${id})`) });
  };
  for (const prefix of PREFIXES) for (const vector of VECTORS) add(prefix + vector);
  for (const special of SPECIALS) add(special);
  return texts;
}
