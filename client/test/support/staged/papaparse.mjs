// Stand-in of the module the build makes from papaparse's script.
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
export default require("papaparse");
