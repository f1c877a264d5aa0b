import { createServer, request as forward, type IncomingMessage } from 'node:http';

export interface LossyProxy {
  baseUrl: string;
  /** Method and path of every request that passed, in order. */
  seen: string[];
  /** The requests whose answer was dropped. */
  dropped: string[];
  /** The requests the proxy answered itself. */
  refused: string[];
  stop(): Promise<void>;
}

/**
 * Stands between the browser and a local server. A request for which `drop` says yes reaches the
 * server and is handled there, but its answer is thrown away and the browser's connection is cut:
 * the browser sees no answer for a request that has in fact been done.
 */
export async function startLossyProxy(
  target: string,
  drop: (method: string, path: string) => boolean,
  /** A status to answer in the server's place (the request never reaches it), or undefined to pass. */
  refuse: (method: string, path: string) => number | undefined = () => undefined,
): Promise<LossyProxy> {
  const upstream = new URL(target);
  const seen: string[] = [];
  const dropped: string[] = [];
  const refused: string[] = [];
  const server = createServer((req, res) => {
    const line = `${req.method} ${new URL(req.url ?? '/', 'http://x').pathname}`;
    seen.push(line);
    const refusal = refuse(req.method ?? 'GET', new URL(req.url ?? '/', 'http://x').pathname);
    if (refusal !== undefined) {
      refused.push(line);
      req.resume();
      res.writeHead(refusal, { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' });
      res.end(JSON.stringify({ code: 'proxy/refused', error: 'refused by the test proxy', message: '' }));
      return;
    }
    const lose = drop(req.method ?? 'GET', new URL(req.url ?? '/', 'http://x').pathname);
    const out = forward(
      {
        host: upstream.hostname,
        port: upstream.port,
        method: req.method,
        path: req.url,
        headers: { ...req.headers, host: upstream.host },
      },
      (answer: IncomingMessage) => {
        if (lose) {
          dropped.push(line);
          answer.resume();
          answer.on('end', () => req.socket.destroy());
          return;
        }
        res.writeHead(answer.statusCode ?? 502, answer.headers);
        answer.pipe(res);
      },
    );
    out.on('error', () => req.socket.destroy());
    req.pipe(out);
  });
  await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  return {
    baseUrl: `http://127.0.0.1:${port}`,
    seen,
    dropped,
    refused,
    stop: () =>
      new Promise((ok) => {
        server.closeAllConnections();
        server.close(() => ok());
      }),
  };
}
