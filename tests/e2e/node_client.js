// A client of the web service written with the npm package "soap", as a user of
// another SOAP stack would write one from the WSDL and the README: it opens a
// session and a meta-session (their handles come back in the SOAP header),
// creates two connections, a group, a compare pair and a job, lists the
// groups, runs the job, reads the counts of its finished statistics, removes
// what it made and ends the session.
//
// usage: node node_client.js WSDL URL PASSWORD_FILE GROUP MANAGER_PORT
// MANAGER_PORT is where the connections' agent manager listens (nobody, in
// the test: the run then ends with its compare pair in error).
// Prints "session", "meta-session", one "group NAME" per group listed, its
// pair's table and schema, the job's counts, "session stopped"; a fault or any
// other failure ends it with status 1.
'use strict';

const fs = require('fs');
const soap = require('soap');

// TableInfo has an element named "attributes", which is also the package's
// default key for a value's XML attributes: XML attributes go under another.
const OPTIONS = { attributesKey: '$attributes' };

// The handles travel in the SOAP header under their qualified names; the
// package writes an object's keys as they are, and declares qv in the envelope.
function setHandles(client, session, meta) {
  client.clearSoapHeaders();
  client.addSoapHeader({ 'qv:authorization-handle': session, 'qv:metaSession-handle': meta });
}

// Every element below the body's top element carries xsi:type, which the
// package keeps as an XML attribute: such a value comes as
// { $attributes, $value }.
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

// A table of the stand-in agent: its schema is "main", given as an attribute
// of the TableInfo (an element named "attributes", not XML attributes).
function table(name) {
  return { 'table-name': name, attributes: { item: [{ name: 'qvNameTypeTableInfoSchemaName', value: 'main' }] } };
}

async function main() {
  const [wsdl, url, passwordFile, groupName, managerPort] = process.argv.slice(2);
  if (!managerPort) {
    throw new Error('usage: node node_client.js WSDL URL PASSWORD_FILE GROUP MANAGER_PORT');
  }
  const password = fs.readFileSync(passwordFile, 'utf8').replace(/\n$/, '');
  const client = await soap.createClientAsync(wsdl, { endpoint: url, ...OPTIONS });

  setHandles(client, 0, 0);
  const [, , started] = await client.SessionStartAsync({ password });
  const session = headerHandle(started, 'authorization-handle');
  console.log('session');

  setHandles(client, session, 0);
  const [, , metaStarted] = await client.MetaSessionStartAsync({});
  const meta = headerHandle(metaStarted, 'metaSession-handle');
  console.log('meta-session');

  // The description marks these members required; an empty list, 0 and
  // false are the values that mean "nothing set".
  setHandles(client, session, meta);
  for (const name of ['source', 'target']) {
    await client.ConnectionCreateAsync({
      conn: { conn: { name, 'mgr-name': '127.0.0.1', port: managerPort, type: 'sarvex' }, options: {}, handle: 0 },
    });
  }
  const lite = { name: groupName, 'src-conn-name': 'source', 'targ-conn-name': 'target', 'num-compare-pairs': 0 };
  await client.GroupCreateAsync({ group: { group: lite, handle: 0, 'compare-pairs': {} } });
  await client.ComparePairCreateAsync({
    group: lite,
    'compare-pair': {
      'compare-pair': {
        name: 'p1', 'src-table': table('T'), 'targ-table': table('T'), enabled: true,
        status: 'qvCPStatusNeverValidated', id: 0, 'pkey-system-mapped': true, 'cols-system-mapped': true,
        'has-src-partition': false, 'has-targ-partition': false,
        'has-src-enscribe-info': false, 'has-targ-enscribe-info': false, 'delta-processing-enabled': false,
      },
      'pkey-info-valid': true, pkey: {}, 'cols-info-valid': true, columns: {},
      'system-user-omitted-valid': false, 'system-user-omitted': {},
      'src-aux-info-valid': false, 'src-aux-info': { info: {} },
      'targ-aux-info-valid': false, 'targ-aux-info': { info: {} },
      'src-partition-valid': false, 'targ-partition-valid': false, handle: 0,
    },
  });
  await client.JobCreateAsync({ job: { job: { name: 'J', 'num-groups': 0 }, handle: 0, groups: { item: [lite] } } });

  const [opened] = await client.GroupListOpenAsync({});
  const list = value(opened['group-list-handle']);
  const [next] = await client.GroupListNextAsync({ 'group-list-handle': list, nrecs: 100 });
  for (const group of items(next.groups)) {
    console.log(`group ${value(group.name)}`);
  }
  await client.GroupListCloseAsync({ 'group-list-handle': list });

  // The group's pairs come back with their tables, the schema among the
  // table's attributes.
  const [got] = await client.GroupGetAsync({ name: groupName });
  for (const pair of items(got.group['compare-pairs'])) {
    const table = pair['src-table'];
    const schema = items(table.attributes).find((a) => value(a.name) === 'qvNameTypeTableInfoSchemaName');
    console.log(`pair ${value(pair.name)}: table ${value(table['table-name'])} in ${value(schema.value)}`);
  }

  const [prepared] = await client.RunJobPrepareAsync({ name: 'J' });
  const [ran] = await client.RunJobAsync({ 'run-job-handle': value(prepared['run-job-handle']) });
  const runId = { 'run-id': value(ran['run-id']['run-id']), 'group-num': 0, 'compare-pair-num': 0 };
  for (;;) {
    const [running] = await client.RunJobRunningAsync({ 'run-id': runId });
    if (String(value(running.status)) === 'false') break;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  // The counts of a FinishedStats are XML attributes of its element, under
  // their qualified names, as texts.
  const [finished] = await client.FinishedStatsGetByIdAsync({ 'run-id': runId, depth: 1 });
  for (const stats of items(finished.stats)) {
    const counts = stats.$attributes;
    console.log(`job ${value(stats.name)}: ${counts['qv:compare-pairs-total']} compare pairs, ` +
                `${counts['qv:compare-pairs-with-errors']} with errors`);
  }

  await client.JobDeleteAsync({ name: 'J' });
  await client.GroupDeleteAsync({ name: groupName });
  for (const name of ['source', 'target']) {
    await client.ConnectionDeleteAsync({ name });
  }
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
