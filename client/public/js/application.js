// The main window's entry module: importing it runs the boot sequence once.
import { boot } from "./boot.js";

boot();
