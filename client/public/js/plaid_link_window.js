// The page module of "/plaid_link_window.html".
import { runLinkPage } from "./plaid_link_page.js";

void runLinkPage();
