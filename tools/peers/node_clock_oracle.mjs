// The npm oracles for tools/suites/83-node-clock-peers.sh: `uuid`'s v1() and
// v6() with each case's node, clockseq, msecs and nsecs (the 100 ns ticks
// within the millisecond), its v1ToV6() and v6ToV1() of morvi's UUIDs, and
// `ulid`'s ulid() at 1,000 times with decodeTime() of each.
import { readFileSync, writeFileSync } from "node:fs";
import { v1, v6, v1ToV6, v6ToV1 } from "uuid";
import { ulid, decodeTime } from "ulid";

const dir = process.argv[2];
const lines = (name) => readFileSync(`${dir}/${name}.txt`, "utf8").split("\n").slice(0, -1);
const put = (name, values) => writeFileSync(`${dir}/${name}.txt`, values.map((v) => v + "\n").join(""));
const version = (name) =>
  JSON.parse(readFileSync(new URL(`node_modules/${name}/package.json`, import.meta.url), "utf8")).version;

const made1 = [], made6 = [];
for (const line of lines("cases")) {
  const [seconds, ticks, node, clockseq] = line.split(" ");
  const t = Number(ticks);
  const options = {
    node: Uint8Array.from(node.match(/../g).map((h) => parseInt(h, 16))),
    clockseq: Number(clockseq),
    msecs: Number(seconds) * 1000 + Math.floor(t / 10000),
    nsecs: t % 10000,
  };
  made1.push(v1(options));
  made6.push(v6(options));
}
put("node_v1", made1);
put("node_v6", made6);
put("node_v1_to_v6", lines("morvi_v1").map((u) => v1ToV6(u)));
put("node_v6_to_v1", lines("morvi_v6").map((u) => v6ToV1(u)));
// Times across the 48-bit range, the edges and the present.
const times = [0, 2 ** 48 - 1, Date.now()];
for (let i = times.length; i < 1000; i++) times.push(Math.floor(Math.random() * 2 ** 48));
const ulids = times.map((t, i) => (i === 2 ? ulid() : ulid(t)));
put("node_ulids", ulids.map((u) => `${u} ${decodeTime(u)}`));
console.log(`node ${process.version}: uuid ${version("uuid")}, ulid ${version("ulid")}; ${made1.length} cases, ${times.length} ULIDs`);
