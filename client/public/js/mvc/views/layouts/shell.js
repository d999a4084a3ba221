// The application shell: navigation bar, flash container, content area,
// footer and the modal slot every page draws into.
import { html } from "slabkit";

export const NAV_LINKS = [
  ["Dashboard", "/"],
  ["Budget", "/budgets"],
  ["Transactions", "/transactions"],
  ["Accounts", "/accounts"],
  ["Sinking Funds", "/sinking_funds"],
  ["Reports", "/reports"],
  ["Billing", "/billing"],
  ["Data", "/data"],
];

const ACTIVE = "text-yellow-400";
const INACTIVE = "text-white hover:text-yellow-400";
const BAR_LINK = "px-3 py-4 text-sm font-bold border-r border-gray-700";
const MENU_LINK = "block px-4 py-3 text-sm font-bold border-b border-gray-700";

// "/" is active only on "/"; every other link also on the paths below it.
export function isActiveLink(target, path) {
  const bare = path.split("?")[0];
  return target === "/" ? bare === "/" : bare.startsWith(target);
}

function navLink([label, path], base, current) {
  const colour = isActiveLink(path, current) ? ACTIVE : INACTIVE;
  return html`<a href="${path}" data-navigate="${path}" class="${base} ${colour}">${label}</a>`;
}

export function shell(currentPath) {
  const bar = NAV_LINKS.map((link) => navLink(link, BAR_LINK, currentPath));
  const menu = NAV_LINKS.map((link) => navLink(link, MENU_LINK, currentPath));
  return html`<div class="min-h-full font-mono">
  <nav id="app-nav" class="bg-black border-b-4 border-black" data-controller="nav">
    <div class="flex h-14 items-center justify-between px-4 sm:px-6">
      <div class="flex items-center">
        <a href="/" data-navigate="/" class="text-yellow-400 font-black text-xl tracking-widest mr-6">QUENFOLD</a>
        <div class="hidden md:flex items-center gap-0">${bar}</div>
      </div>
      <button type="button" aria-label="Menu" class="md:hidden text-white font-black text-2xl leading-none px-2" data-action="click->nav#toggle">☰</button>
    </div>
    <div class="hidden md:hidden border-t-2 border-gray-700" data-nav-target="menu">${menu}</div>
  </nav>
  <div id="flash-container" class="mx-auto max-w-full px-4 sm:px-6 mt-4"></div>
  <main id="main-content" class="mx-auto max-w-full px-4 sm:px-6 py-6">
    <p class="text-sm font-mono text-gray-400">Loading…</p>
  </main>
  <footer class="border-t-2 border-black mt-8 px-4 sm:px-6 py-4 flex gap-4 text-xs font-bold text-gray-500">
    <a href="/terms" data-navigate="/terms" class="hover:text-black">Terms of Service</a>
    <a href="/privacy-policy" data-navigate="/privacy-policy" class="hover:text-black">Privacy Policy</a>
  </footer>
  <div id="modal"></div>
</div>`;
}
