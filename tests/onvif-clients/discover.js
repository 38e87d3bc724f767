'use strict';
// Discovers the cameras with npm's onvif package, then reads each one's device
// information and network interfaces, and prints one JSON document.
// usage: node discover.js TIMEOUT_MS [USERNAME PASSWORD_FILE]
const fs = require('fs');
const onvif = require('onvif');

const timeout = Number(process.argv[2] || 3000);
const username = process.argv[3];
// The password comes from a file, never from the command line.
const password = process.argv[4] ? fs.readFileSync(process.argv[4], 'utf8').trim() : undefined;

const rejected = [];
onvif.Discovery.on('error', (message) => rejected.push(String(message)));

function describe(match) {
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

onvif.Discovery.probe({timeout, resolve: false}, async (err, matches) => {
  const rows = [];
  for (const match of matches || []) {
    rows.push(await describe(match));
  }
  process.stdout.write(JSON.stringify({cameras: rows, rejected: rejected.length}) + '\n');
});
