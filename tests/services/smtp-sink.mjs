#!/usr/bin/env node
// An SMTP sink for the tests: accepts mail on loopback and writes each one as
// a JSON line. Nothing is relayed anywhere.
//
//   node smtp-sink.mjs [--port 0] [--user NAME --password TEXT]
//                      [--tls none|starttls|implicit] [--cert FILE --key FILE]
//                      [--out FILE]
//
// --port      port on 127.0.0.1; 0 (the default) picks a free one. The first
//             line on stdout is always "listening on PORT".
// --user, --password
//             the only credentials accepted (AUTH PLAIN or LOGIN); any other
//             login is refused with 535. Without --user no AUTH is offered
//             and mail is taken without it.
// --tls       none: plain SMTP (AUTH allowed without TLS); starttls
//             (default): STARTTLS offered and required before AUTH;
//             implicit: TLS from the first byte (what "ssl" means to the server).
// --cert, --key
//             the certificate and key for TLS; default the test-only pair in
//             certs/ (made for 127.0.0.1 and localhost, never used outside tests).
// --out       appends the mail lines to FILE instead of stdout.
//
// Each received mail: {"from", "to": [...], "subject", "text", "raw", "user"}
// with the subject's encoded words and the quoted-printable or base64 body
// decoded, one JSON object per line.
import { SMTPServer } from 'smtp-server';
import { appendFileSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

function parseArguments(argv) {
  const options = {
    port: 0,
    user: null,
    password: '',
    tls: 'starttls',
    cert: join(here, 'certs', 'smtp-sink.crt'),
    key: join(here, 'certs', 'smtp-sink.key'),
    out: null,
  };
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, '');
    const value = argv[i + 1];
    if (!(name in options) || value === undefined) {
      process.stderr.write(`smtp-sink: unknown or incomplete option ${argv[i]}\n`);
      process.exit(2);
    }
    options[name] = name === 'port' ? Number(value) : value;
  }
  if (!['none', 'starttls', 'implicit'].includes(options.tls)) {
    process.stderr.write(`smtp-sink: --tls must be none, starttls or implicit\n`);
    process.exit(2);
  }
  return options;
}

// "=?UTF-8?B?…?=" and "=?UTF-8?Q?…?=" words, with the space between two words dropped.
export function decodeEncodedWords(text) {
  return text
    .replace(/(\?=)\s+(=\?)/g, '$1$2')
    .replace(/=\?([^?]+)\?([BbQq])\?([^?]*)\?=/g, (_, charset, encoding, data) => {
      const bytes = encoding.toUpperCase() === 'B'
        ? Buffer.from(data, 'base64')
        : Buffer.from(data.replace(/_/g, ' ').replace(/=([0-9A-Fa-f]{2})/g, (m, hex) => String.fromCharCode(parseInt(hex, 16))), 'latin1');
      return new TextDecoder(charset).decode(bytes);
    });
}

function decodeQuotedPrintable(text) {
  const bytes = Buffer.from(text.replace(/=\r?\n/g, '').replace(/=([0-9A-Fa-f]{2})/g, (m, hex) => String.fromCharCode(parseInt(hex, 16))), 'latin1');
  return bytes.toString('utf8');
}

// Headers (unfolded, lower-case names) and the decoded text of a single-part message.
export function parseMessage(raw) {
  const split = raw.search(/\r?\n\r?\n/);
  const head = split < 0 ? raw : raw.slice(0, split);
  const body = split < 0 ? '' : raw.slice(split).replace(/^\r?\n\r?\n/, '');
  const headers = {};
  for (const line of head.replace(/\r?\n[ \t]+/g, ' ').split(/\r?\n/)) {
    const colon = line.indexOf(':');
    if (colon > 0) headers[line.slice(0, colon).trim().toLowerCase()] = line.slice(colon + 1).trim();
  }
  const encoding = (headers['content-transfer-encoding'] || '').toLowerCase();
  const text = encoding === 'quoted-printable' ? decodeQuotedPrintable(body)
    : encoding === 'base64' ? Buffer.from(body, 'base64').toString('utf8')
      : Buffer.from(body, 'latin1').toString('utf8');
  return { headers, text: text.replace(/\r\n/g, '\n') };
}

const options = parseArguments(process.argv.slice(2));
const tlsPair = options.tls === 'none' ? {} : { cert: readFileSync(options.cert), key: readFileSync(options.key) };

function record(line) {
  if (options.out) appendFileSync(options.out, line + '\n');
  else process.stdout.write(line + '\n');
}

const server = new SMTPServer({
  ...tlsPair,
  secure: options.tls === 'implicit',
  disabledCommands: options.tls === 'none' ? ['STARTTLS'] : [],
  allowInsecureAuth: options.tls === 'none',
  authMethods: ['PLAIN', 'LOGIN'],
  authOptional: options.user === null,
  logger: false,
  size: 10 * 1024 * 1024,
  onAuth(auth, session, callback) {
    if (options.user !== null && auth.username === options.user && auth.password === options.password)
      return callback(null, { user: auth.username });
    return callback(Object.assign(new Error('Invalid username or password'), { responseCode: 535 }));
  },
  onData(stream, session, callback) {
    const chunks = [];
    stream.on('data', (chunk) => chunks.push(chunk));
    stream.on('end', () => {
      const raw = Buffer.concat(chunks).toString('latin1');
      const { headers, text } = parseMessage(raw);
      record(JSON.stringify({
        from: session.envelope.mailFrom ? session.envelope.mailFrom.address : '',
        to: session.envelope.rcptTo.map((r) => r.address),
        subject: decodeEncodedWords(headers.subject || ''),
        text,
        raw: Buffer.from(raw, 'latin1').toString('utf8'),
        user: session.user || null,
      }));
      callback();
    });
  },
});
server.on('error', (error) => process.stderr.write(`smtp-sink: ${error.message}\n`));

server.listen(options.port, '127.0.0.1', () => {
  process.stdout.write(`listening on ${server.server.address().port}\n`);
});

for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => server.close(() => process.exit(0)));
