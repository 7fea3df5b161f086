// Drives the command-line tool with the real MCP client over its standard input and output: initialize, list
// the tools and compile their schemas, read the status, make an edit and see the project file hold it, undo it,
// and meet a bad argument and an unknown tool. Exits 0 when all of it went as it should; otherwise prints what
// didn't and exits 1.
//
//   node check.mjs <client install> <nimbrello> <project file> [--agent-panel]
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';

const [install, program, project, ...rest] = process.argv.slice(2);
const require = createRequire(`${install}/package.json`);
const { Client } = require('@modelcontextprotocol/sdk/client/index.js');
const { StdioClientTransport } = require('@modelcontextprotocol/sdk/client/stdio.js');
const Ajv = require('ajv');

const problems = [];
const expect = (ok, what) => { if (!ok) problems.push(what); };

const transport = new StdioClientTransport({ command: program, args: ['mcp', '--project', project, ...rest], stderr: 'inherit' });
const client = new Client({ name: 'corvelin-check', version: '1.0.0' });

const text = (result) => result.content.map((part) => part.text).join('');
const call = async (name, args) => client.callTool({ name, arguments: args });
const fileState = () => {
  const envelope = JSON.parse(readFileSync(project, 'utf8'));
  return { revision: envelope.revision, tracks: (envelope.project.audioTracks ?? []).length };
};
const until = async (ok, what) => {
  for (let i = 0; i < 200; ++i) {
    try { if (ok(fileState())) return; } catch { /* the file is being replaced */ }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  problems.push(`${what}: the project file holds ${JSON.stringify(fileState())}`);
};

try {
  await client.connect(transport);
  expect(client.getServerVersion()?.name === 'nimbrello', `server name ${JSON.stringify(client.getServerVersion())}`);

  const { tools } = await client.listTools();
  const panel = rest.includes('--agent-panel');
  expect(tools.length === (panel ? 91 : 90), `${tools.length} tools`);
  expect(tools[0]?.name === 'open' && tools[89]?.name === 'script_update', 'the tools out of order');
  expect(panel === tools.some((tool) => tool.name === 'agent_prompt'), 'agent_prompt offered only to the panel');
  const ajv = new Ajv({ strict: false, allErrors: true });
  for (const tool of tools) {
    expect(typeof tool.description === 'string' && tool.description.length > 0, `${tool.name} has no description`);
    try { ajv.compile(tool.inputSchema); } catch (error) { problems.push(`${tool.name}'s schema: ${error.message}`); }
  }
  const apply = ajv.compile(tools.find((tool) => tool.name === 'apply').inputSchema);
  expect(apply({ commands: [{ addTrack: { kind: 'audio' } }] }), `apply's schema refuses an edit: ${ajv.errorsText(apply.errors)}`);
  expect(!apply({ commands: 'none' }), "apply's schema takes anything");

  const before = fileState();
  const status = await call('status', {});
  expect(!status.isError, `status: ${text(status)}`);
  expect(JSON.parse(text(status)).revision === before.revision, `status: ${text(status)}`);

  const edit = await call('apply', { label: 'Add a track', commands: [{ addTrack: { kind: 'audio' } }] });
  expect(!edit.isError, `apply: ${text(edit)}`);
  const edited = JSON.parse(text(edit)).revision;
  await until((now) => now.revision === edited && now.tracks === before.tracks + 1, 'after the edit');

  const undone = await call('undo', {});
  expect(!undone.isError, `undo: ${text(undone)}`);
  await until((now) => now.revision > edited && now.tracks === before.tracks, 'after the undo');

  const wrong = await call('undo', { count: 'two' });
  expect(wrong.isError && text(wrong).includes('count'), `undo with a text count: ${text(wrong)}`);

  if (panel) {
    const input = { path: 'out.mov' };
    const asked = await call('agent_prompt', { tool_name: 'mcp__nimbrello__export', input, tool_use_id: 'toolu_1' });
    const answer = asked.isError ? {} : JSON.parse(text(asked));
    expect(answer.behavior === 'allow' && JSON.stringify(answer.updatedInput) === JSON.stringify(input),
      `agent_prompt: ${text(asked)}`);
  }

  try {
    await call('no_such_tool', {});
    problems.push('an unknown tool was answered');
  } catch (error) {
    expect(String(error.message).includes('no_such_tool'), `unknown tool: ${error.message}`);
  }
} catch (error) {
  problems.push(`the client failed: ${error.stack ?? error}`);
} finally {
  await client.close();
}
if (problems.length) {
  console.error(problems.join('\n'));
  process.exit(1);
}
console.log('ok');
