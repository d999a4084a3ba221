// Starts the real sandbox proxy (build/sandbox-proxy) on a free port for a
// test file, and stops it when the file is done.
//
//   const sandbox = await startSandbox({ accessTtl: 1 });  // null when not built
//   const cards = await startSandbox({ args: ["--card-payments"] });
//   sandbox.baseUrl ... await sandbox.stop();
//   sandbox.requests("/api/auth/refresh")  // how many such requests it answered
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { createServer } from "node:net";
import { fileURLToPath } from "node:url";

export const SANDBOX = fileURLToPath(new URL("../../../../build/sandbox-proxy", import.meta.url));
export const sandboxMissing = existsSync(SANDBOX)
  ? false
  : "build/sandbox-proxy is not built; run `make build` to test against the live sandbox";

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export async function startSandbox({ accessTtl, args: extra = [] } = {}) {
  if (sandboxMissing) return null;
  const port = await freePort();
  const args = ["--port", String(port), ...extra];
  if (accessTtl !== undefined) args.push("--access-ttl", String(accessTtl));
  const child = spawn(SANDBOX, args, { stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  child.stderr.on("data", (chunk) => (output += chunk));
  const exited = new Promise((resolve) => child.once("exit", resolve));

  const baseUrl = `http://127.0.0.1:${port}`;
  for (let attempt = 0; ; attempt++) {
    if (child.exitCode !== null) throw new Error(`sandbox-proxy exited: ${output}`);
    try {
      await fetch(`${baseUrl}/health`);
      break;
    } catch {
      if (attempt > 200) throw new Error(`sandbox-proxy did not answer on ${baseUrl}`);
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
  }
  return {
    baseUrl,
    // Requests with this path that the sandbox has logged as answered, CORS
    // preflights left out.
    requests(path) {
      return output
        .split("\n")
        .map((line) => line.split(" "))
        .filter((words) => words.includes(path) && !words.includes("OPTIONS")).length;
    },
    // Everything the sandbox has printed: its request log, without secrets.
    output: () => output,
    async stop() {
      child.kill("SIGTERM");
      await exited;
    },
  };
}

let accounts = 0;
export function newAccount() {
  accounts += 1;
  return {
    email: `user${process.pid}-${accounts}@example.com`,
    password: "correct horse battery staple",
  };
}
