'use strict';
// Discovers the cameras with npm's onvif package, then reads each one's device
// information and network interfaces.
// usage: node discover.js TIMEOUT_MS [USERNAME PASSWORD_FILE]: prints one JSON document
const fs = require('fs');
const onvif = require('onvif');

let rejected = 0;
onvif.Discovery.on('error', () => ++rejected);

function describe(match, timeout, username, password) {
  return new Promise((resolve) => {
    const xaddr = new URL(String(match.probeMatches.probeMatch.XAddrs).split(' ')[0]);
    const row = {
      urn: match.probeMatches.probeMatch.endpointReference.address,
      hostname: xaddr.hostname,
      port: Number(xaddr.port || 80),
    };
    const cam = new onvif.Cam({hostname: row.hostname, port: row.port, username, password,
                               timeout}, (err) => {
      if (err) {
        row.error = String(err.message || err);
        return resolve(row);
      }
      cam.getDeviceInformation((infoErr, info) => {
        if (infoErr) {
          row.error = String(infoErr.message || infoErr);
          return resolve(row);
        }
        row.info = info;
        cam.getNetworkInterfaces((netErr, interfaces) => {
          if (netErr) {
            row.error = String(netErr.message || netErr);
          } else {
            row.interfaces = interfaces.map((i) => ({
              token: i.$.token,
              mac: i.info.hwAddress,
              ipv4: i.IPv4.config.manual ? i.IPv4.config.manual.address
                                         : i.IPv4.config.fromDHCP.address,
              prefix: (i.IPv4.config.manual || i.IPv4.config.fromDHCP).prefixLength,
              dhcp: i.IPv4.config.DHCP,
            }));
          }
          resolve(row);
        });
      });
    });
    cam.on('warning', () => {});
  });
}

// One probe (bound to lo's address where given, as the package offers), then
// each camera found described in turn.
function discover(timeout, username, password, device) {
  rejected = 0;
  return new Promise((resolve) => {
    onvif.Discovery.probe({timeout, resolve: false, device}, async (err, matches) => {
      const rows = [];
      for (const match of matches || []) {
        rows.push(await describe(match, timeout, username, password));
      }
      resolve({cameras: rows, rejected});
    });
  });
}

module.exports = {discover};

if (require.main === module) {
  const timeout = Number(process.argv[2] || 3000);
  // The password comes from a file, never from the command line.
  const password = process.argv[4] ? fs.readFileSync(process.argv[4], 'utf8').trim() : undefined;
  discover(timeout, process.argv[3], password).then((document) => {
    process.stdout.write(JSON.stringify(document) + '\n');
  });
}
