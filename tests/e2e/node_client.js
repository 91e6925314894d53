// A client of the web service written with the npm package "soap", as a user of
// another SOAP stack would write one from the WSDL and the README: it opens a
// session and a meta-session (their handles come back in the SOAP header),
// creates a group, lists the groups and ends the session.
//
// usage: node node_client.js WSDL URL PASSWORD_FILE GROUP
// Prints "session", "meta-session", one "group NAME" per group listed and
// "session stopped"; a fault or any other failure ends it with status 1.
'use strict';

const fs = require('fs');
const soap = require('soap');

const NS = 'http://korvessa.local/ws/2.0';

// The package does not write the header parts that the WSDL declares for each
// operation, so the two handles go in as literal XML.
function setHandles(client, session, meta) {
  client.clearSoapHeaders();
  client.addSoapHeader(`<qv:authorization-handle xmlns:qv="${NS}">${session}</qv:authorization-handle>`);
  client.addSoapHeader(`<qv:metaSession-handle xmlns:qv="${NS}">${meta}</qv:metaSession-handle>`);
}

// Every element below the body's top element carries xsi:type, which the
// package keeps as an attribute: such a value comes as { attributes, $value }.
function value(element) {
  return element !== null && typeof element === 'object' && '$value' in element ? element.$value : element;
}

// The handle of that name from a response's SOAP header.
function headerHandle(header, name) {
  const text = header ? value(header[name]) : undefined;
  if (text === undefined || !/^[0-9]+$/.test(String(text)) || String(text) === '0') {
    throw new Error(`no ${name} in the answer's header: ${JSON.stringify(header)}`);
  }
  return String(text);
}

function items(list) {
  if (!list || !list.item) return [];
  return Array.isArray(list.item) ? list.item : [list.item];
}

async function main() {
  const [wsdl, url, passwordFile, groupName] = process.argv.slice(2);
  if (!groupName) {
    throw new Error('usage: node node_client.js WSDL URL PASSWORD_FILE GROUP');
  }
  const password = fs.readFileSync(passwordFile, 'utf8').replace(/\n$/, '');
  const client = await soap.createClientAsync(wsdl, { endpoint: url });

  setHandles(client, 0, 0);
  const [, , started] = await client.SessionStartAsync({ password });
  const session = headerHandle(started, 'authorization-handle');
  console.log('session');

  setHandles(client, session, 0);
  const [, , metaStarted] = await client.MetaSessionStartAsync({});
  const meta = headerHandle(metaStarted, 'metaSession-handle');
  console.log('meta-session');

  setHandles(client, session, meta);
  await client.GroupCreateAsync({ group: { group: { name: groupName } } });
  const [opened] = await client.GroupListOpenAsync({});
  const list = value(opened['group-list-handle']);
  const [next] = await client.GroupListNextAsync({ 'group-list-handle': list, nrecs: 100 });
  for (const group of items(next.groups)) {
    console.log(`group ${value(group.name)}`);
  }
  await client.GroupListCloseAsync({ 'group-list-handle': list });

  await client.MetaSessionStopAsync({});
  setHandles(client, session, 0);
  await client.SessionStopAsync({});
  console.log('session stopped');
}

main().catch((error) => {
  const body = error && error.root && error.root.Envelope && error.root.Envelope.Body;
  if (body && body.Fault) {
    console.error(`fault: ${value(body.Fault.faultstring)} ${JSON.stringify(body.Fault.detail)}`);
  } else {
    console.error(String(error && error.stack ? error.stack : error));
  }
  process.exit(1);
});
