// The npm oracles for tools/suites/82-spellings-peers.sh: `ulid`,
// `typeid-js`, `uuid`'s validate() for the strict rule, `bs58` for base58 as
// tools write it (one '1' per leading zero byte, no padding), and
// PostgreSQL's base32hex through `@electric-sql/pglite`.
// Reads DIR/uuids.txt and DIR/morvi_<style>.txt; writes DIR/<oracle>_<style>.txt
// and DIR/<oracle>_decoded_<style>.txt, as the Python oracle does.
import { readFileSync, writeFileSync } from "node:fs";
import { ulidToUUID, uuidToULID } from "ulid";
import { TypeID } from "typeid-js";
import { validate } from "uuid";
import { PGlite } from "@electric-sql/pglite";
import bs58 from "bs58";

const dir = process.argv[2];
const lines = (name) => readFileSync(`${dir}/${name}.txt`, "utf8").split("\n").slice(0, -1);
const put = (name, values) => writeFileSync(`${dir}/${name}.txt`, values.map((v) => v + "\n").join(""));
const guarded = (f) => (x) => { try { return f(x); } catch (e) { return "ERROR"; } };
const version = (name) =>
  JSON.parse(readFileSync(new URL(`node_modules/${name}/package.json`, import.meta.url), "utf8")).version;

const uuids = lines("uuids");
put("node_ulid", uuids.map((u) => uuidToULID(u)));
put("node_decoded_ulid", lines("morvi_ulid").map(guarded((t) => ulidToUUID(t))));
put("node_typeid", uuids.map((u) => TypeID.fromUUID("user", u).toString()));
// typeid-js writes its UUIDs through the uuid package, which refuses any but
// the nil and max UUIDs and versions 1 to 8 of the RFC variant: those come
// back as ERROR.
put("node_decoded_typeid", lines("morvi_typeid").map(guarded((t) => TypeID.fromString(t, "user").toUUID())));
put("node_strict", uuids.map((u) => (validate(u) ? "TRUE" : "FALSE")));
// bs58 encodes the 16 bytes; it decodes morvi's padded text to bytes, given
// here as hex: a '1' of padding beyond the UUID's zero bytes is one more.
const hex = (bytes) => Buffer.from(bytes).toString("hex");
put("node_bs58", uuids.map((u) => bs58.encode(Buffer.from(u.replace(/-/g, ""), "hex"))));
put("node_decoded_bs58", lines("morvi_base58").map(guarded((t) => hex(bs58.decode(t)))));

const db = new PGlite();
const pg = (await db.query("SHOW server_version")).rows[0].server_version;
console.log(`node ${process.version}: ulid ${version("ulid")}, typeid-js ${version("typeid-js")}, ` +
            `uuid ${version("uuid")}, bs58 ${version("bs58")}, ` +
            `@electric-sql/pglite ${version("@electric-sql/pglite")} (PostgreSQL ${pg})`);
// PostgreSQL pads base32hex to a multiple of 8 characters with '='; morvi
// writes none, so the padding is dropped here and PostgreSQL decodes text
// without it.
const query = async (sql, values) =>
  (await db.query(sql + " FROM unnest($1::text[]) WITH ORDINALITY AS t(v, i) ORDER BY i", [values])).rows.map((r) => r.e);
put("pg_base32hex", (await query("SELECT rtrim(encode(uuid_send(v::uuid), 'base32hex'), '=') AS e", uuids)));
put("pg_decoded_base32hex",
    (await query("SELECT encode(decode(v, 'base32hex'), 'hex')::uuid::text AS e", lines("morvi_base32hex"))));
await db.close();
