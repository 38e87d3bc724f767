'use strict';
// The yardstick for bench/onvif_discovery_bench.sh: discover and describe
// ONVIF cameras the way a user of npm's onvif would. One probe; each match
// is described as soon as it arrives, up to CONCURRENCY cameras at once:
// connect (the package's GetSystemDateAndTime and GetServices or
// GetCapabilities), then GetDeviceInformation and GetNetworkInterfaces.
// usage: node onvif_describe_baseline.js PROBE_MS CONCURRENCY USERNAME PASSWORD_FILE
// Prints one JSON line per camera (endpoint, MAC, maker or error) to stdout,
// then the count and the time from the probe to the last camera described
// to stderr as "described N", "failed N", "probe_to_last_described_ms MS".
const fs = require('fs');
const path = require('path');
const onvif = require(path.join(__dirname, '../tests/onvif-clients/node_modules/onvif'));

const probeMs = Number(process.argv[2] || 3000);
const concurrency = Number(process.argv[3] || 64);
const username = process.argv[4];
// The password comes from a file, never from the command line.
const password = fs.readFileSync(process.argv[5], 'utf8').split('\n')[0];

const started = process.hrtime.bigint();
let lastDescribedAt = started;
const waiting = [];
let inFlight = 0;
let probeOver = false;
let described = 0;
let failed = 0;

function call(cam, method) {
  return new Promise((resolve, reject) =>
    cam[method]((err, result) => (err ? reject(err) : resolve(result))));
}

function connect(xaddr) {
  return new Promise((resolve, reject) => {
    const cam = new onvif.Cam({hostname: xaddr.hostname, port: Number(xaddr.port || 80),
                               username, password, timeout: 10000},
                              (err) => (err ? reject(err) : resolve(cam)));
    cam.on('warning', () => {});
  });
}

async function describe(match) {
  const probeMatch = match.probeMatches.probeMatch;
  const row = {urn: probeMatch.endpointReference.address};
  try {
    const cam = await connect(new URL(String(probeMatch.XAddrs).split(' ')[0]));
    const info = await call(cam, 'getDeviceInformation');
    const interfaces = await call(cam, 'getNetworkInterfaces');
    row.maker = info.manufacturer;
    row.mac = interfaces[0].info.hwAddress;
    ++described;
  } catch (err) {
    row.error = String(err.message || err);
    ++failed;
  }
  lastDescribedAt = process.hrtime.bigint();
  process.stdout.write(JSON.stringify(row) + '\n');
}

function next() {
  while (inFlight < concurrency && waiting.length > 0) {
    ++inFlight;
    describe(waiting.shift()).then(() => {
      --inFlight;
      next();
    });
  }
  if (probeOver && inFlight === 0 && waiting.length === 0) {
    const ms = Number(lastDescribedAt - started) / 1e6;
    process.stderr.write(`described ${described}\nfailed ${failed}\n` +
                         `probe_to_last_described_ms ${Math.round(ms)}\n`);
  }
}

onvif.Discovery.on('device', (match) => {
  waiting.push(match);
  next();
});
onvif.Discovery.on('error', () => {});
// resolve: false hands over the raw match; the package keeps one per endpoint.
onvif.Discovery.probe({timeout: probeMs, resolve: false, bufferSize: 4 * 1024 * 1024}, () => {
  probeOver = true;
  next();
});
