'use strict';
// Starts velmora-camsim, lets the outside clients at it (npm's onvif with the
// right login, a wrong one and none; Debian's onvif-util -a), stops it, and
// prints one JSON document of what each client saw.
// usage: node against-camsim.js CAMSIM PASSWORD_FILE TIMEOUT_MS -- CAMSIM_ARGUMENTS...
const {spawn, execFile} = require('child_process');
const fs = require('fs');
const {discover} = require('./discover');

const [camsimPath, passwordFile, timeoutText] = process.argv.slice(2, 5);
const camsimArguments = process.argv.slice(process.argv.indexOf('--') + 1);
const timeout = Number(timeoutText);
const password = fs.readFileSync(passwordFile, 'utf8').trim();

function startCamsim() {
  return new Promise((resolve, reject) => {
    const camsim = spawn(camsimPath, camsimArguments, {stdio: ['ignore', 'pipe', 'inherit']});
    let out = '';
    camsim.stdout.on('data', (chunk) => {
      out += chunk;
      if (out.includes('ready\n')) {
        resolve(camsim);
      }
    });
    camsim.on('exit', (code) => reject(new Error('velmora-camsim ended with ' + code)));
  });
}

function onvifUtil() {
  return new Promise((resolve) => {
    execFile('onvif-util', ['-a'], {timeout: 30000}, (err, stdout) =>
      resolve({error: err ? String(err.message) : null, out: stdout}));
  });
}

(async () => {
  const camsim = await startCamsim();
  const ended = new Promise((resolve) => camsim.on('exit', (code) => resolve(code)));
  const document = {
    login: await discover(timeout, 'admin', password),
    wrongLogin: await discover(timeout, 'admin', password + 'x'),
    noLogin: await discover(timeout),
    onvifUtil: await onvifUtil(),
  };
  camsim.kill('SIGTERM');
  document.camsimExit = await ended;
  process.stdout.write(JSON.stringify(document) + '\n');
})().catch((err) => {
  process.stderr.write(String(err) + '\n');
  process.exit(1);
});
