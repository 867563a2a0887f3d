#!/usr/bin/env node
// An S3-compatible object store for the tests, on loopback only.
//
//   node s3-server.mjs --directory DIR --bucket NAME [--port 0]
//                      [--access-key-id ID --secret-access-key SECRET]
//                      [--cert FILE --key FILE]
//
// --directory where the objects are kept (s3rver's layout:
//             DIR/<bucket>/<key>._S3rver_object); the caller makes and removes it.
// --bucket    the bucket created at start.
// --port      port on 127.0.0.1; 0 (the default) picks a free one. The first
//             line on stdout is always "listening on PORT".
// --access-key-id, --secret-access-key
//             the only key pair accepted (default S3RVER / S3RVER).
// --cert, --key
//             serve HTTPS with this certificate and key (e.g. the test-only
//             pair in certs/); plain HTTP without them.
//
// s3rver stores and answers the requests, but it checks only that a V4
// signature names a known key id, never the signature itself. So every
// request first passes this front, which checks the AWS Signature V4 (header
// form) with the secret and the body against its x-amz-content-sha256, and
// answers as S3 does (403 SignatureDoesNotMatch, 400 XAmzContentSHA256Mismatch
// …) before anything reaches the store. SIGTERM or SIGINT stops it.
import S3rver from 's3rver';
import AWSAccount from 's3rver/lib/models/account.js';
import { createHash, createHmac, timingSafeEqual } from 'node:crypto';
import { readFileSync } from 'node:fs';
import http from 'node:http';
import https from 'node:https';

function parseArguments(argv) {
  const options = {
    directory: null,
    bucket: null,
    port: 0,
    'access-key-id': 'S3RVER',
    'secret-access-key': 'S3RVER',
    cert: null,
    key: null,
  };
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, '');
    const value = argv[i + 1];
    if (!(name in options) || value === undefined) {
      process.stderr.write(`s3-server: unknown or incomplete option ${argv[i]}\n`);
      process.exit(2);
    }
    options[name] = name === 'port' ? Number(value) : value;
  }
  if (!options.directory || !options.bucket) {
    process.stderr.write('s3-server: --directory and --bucket are needed\n');
    process.exit(2);
  }
  return options;
}

const sha256Hex = data => createHash('sha256').update(data).digest('hex');
const hmac = (key, text) => createHmac('sha256', key).update(text).digest();
const escapeXml = text =>
  String(text).replace(/[&<>"']/g, c => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' })[c]);

class S3Refusal extends Error {
  constructor(status, code, message) {
    super(message);
    this.status = status;
    this.code = code;
  }
}

function encodeRfc3986(text) {
  return encodeURIComponent(text).replace(/[!'()*]/g, c => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);
}

function canonicalQuery(search) {
  const pairs = [...new URLSearchParams(search)].map(([k, v]) => [encodeRfc3986(k), encodeRfc3986(v)]);
  pairs.sort(([a, x], [b, y]) => (a < b ? -1 : a > b ? 1 : x < y ? -1 : x > y ? 1 : 0));
  return pairs.map(([k, v]) => `${k}=${v}`).join('&');
}

// Checks one request's AWS Signature V4 as S3 does; throws S3Refusal.
function verifySignature(request, body, keyId, secret) {
  const authorization = request.headers.authorization || '';
  const match = /^AWS4-HMAC-SHA256 Credential=([^/,]+)\/(\d{8})\/([^/,]+)\/([^/,]+)\/aws4_request,\s*SignedHeaders=([^,]+),\s*Signature=([0-9a-f]{64})$/.exec(
    authorization,
  );
  if (!match) throw new S3Refusal(403, 'AccessDenied', 'Access Denied: the request is not signed with AWS Signature V4.');
  const [, accessKeyId, day, region, service, signedHeaders, signature] = match;
  if (accessKeyId !== keyId)
    throw new S3Refusal(403, 'InvalidAccessKeyId', 'The AWS Access Key Id you provided does not exist in our records.');
  const payloadHash = request.headers['x-amz-content-sha256'];
  if (!payloadHash)
    throw new S3Refusal(400, 'InvalidRequest', 'Missing required header for this request: x-amz-content-sha256');
  if (payloadHash !== 'UNSIGNED-PAYLOAD' && payloadHash !== sha256Hex(body))
    throw new S3Refusal(400, 'XAmzContentSHA256Mismatch', "The provided 'x-amz-content-sha256' header does not match what was computed.");
  const amzDate = request.headers['x-amz-date'] || '';
  if (!amzDate.startsWith(day)) throw new S3Refusal(403, 'AccessDenied', 'The credential date does not match x-amz-date.');

  const url = new URL(request.url, 'http://placeholder');
  const names = signedHeaders.split(';');
  if (!names.includes('host')) throw new S3Refusal(403, 'AccessDenied', 'The host header must be signed.');
  const headerLines = names.map(name => {
    const value = request.headers[name];
    if (value === undefined) throw new S3Refusal(403, 'AccessDenied', `The signed header ${name} is missing.`);
    return `${name}:${String(value).trim().replace(/\s+/g, ' ')}\n`;
  });
  const canonicalRequest = [
    request.method,
    url.pathname,
    canonicalQuery(url.search),
    headerLines.join(''),
    signedHeaders,
    payloadHash,
  ].join('\n');
  const scope = `${day}/${region}/${service}/aws4_request`;
  const stringToSign = ['AWS4-HMAC-SHA256', amzDate, scope, sha256Hex(canonicalRequest)].join('\n');
  let key = hmac(`AWS4${secret}`, day);
  for (const part of [region, service, 'aws4_request']) key = hmac(key, part);
  const expected = hmac(key, stringToSign);
  if (!timingSafeEqual(expected, Buffer.from(signature, 'hex')))
    throw new S3Refusal(
      403,
      'SignatureDoesNotMatch',
      'The request signature we calculated does not match the signature you provided. Check your key and signing method.',
    );
}

function refuse(response, method, refusal) {
  const xml =
    '<?xml version="1.0" encoding="UTF-8"?>\n' +
    `<Error><Code>${escapeXml(refusal.code)}</Code><Message>${escapeXml(refusal.message)}</Message></Error>`;
  response.writeHead(refusal.status, { 'Content-Type': 'application/xml' });
  response.end(method === 'HEAD' ? undefined : xml);
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const keyId = options['access-key-id'];
  const secret = options['secret-access-key'];
  // s3rver then accepts the key id; the front has already checked its signature.
  AWSAccount.DUMMY_ACCOUNT.createKeyPair(keyId, secret);
  const store = new S3rver({
    address: '127.0.0.1',
    port: 0,
    silent: true,
    directory: options.directory,
    configureBuckets: [{ name: options.bucket, configs: [] }],
  });
  const storeAddress = await store.run();

  const handle = (request, response) => {
    const chunks = [];
    request.on('data', chunk => chunks.push(chunk));
    request.on('end', () => {
      const body = Buffer.concat(chunks);
      try {
        verifySignature(request, body, keyId, secret);
      } catch (error) {
        if (!(error instanceof S3Refusal)) throw error;
        refuse(response, request.method, error);
        return;
      }
      const forwarded = http.request(
        { host: '127.0.0.1', port: storeAddress.port, method: request.method, path: request.url, headers: request.headers },
        answer => {
          response.writeHead(answer.statusCode, answer.headers);
          answer.pipe(response);
        },
      );
      forwarded.on('error', error => {
        response.writeHead(500, { 'Content-Type': 'text/plain' });
        response.end(String(error));
      });
      forwarded.end(body);
    });
  };
  const front =
    options.cert && options.key
      ? https.createServer({ cert: readFileSync(options.cert), key: readFileSync(options.key) }, handle)
      : http.createServer(handle);
  front.listen(options.port, '127.0.0.1', () => {
    process.stdout.write(`listening on ${front.address().port}\n`);
  });
  const stop = () => {
    front.close();
    store.close().finally(() => process.exit(0));
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

main().catch(error => {
  process.stderr.write(`s3-server: ${error.stack || error}\n`);
  process.exit(1);
});
