import { startLocalServer } from './localServer';

// One local Service API (with the export) for the whole suite; workers read its address from the environment.
export default async function globalSetup() {
  const extra = (process.env.VELMO_E2E_SERVER_ARGS ?? '').split(' ').filter(Boolean);
  const server = await startLocalServer(extra);
  process.env.VELMO_E2E_BASE_URL = server.baseUrl;
  process.env.VELMO_E2E_DATA = server.dataDir;
  return () => server.stop();
}
