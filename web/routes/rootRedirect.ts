import { productName } from './paths.ts';

/** The export's root entry: not an application page, only a way to the cabinet. */
export function rootRedirectHtml(target = '/cabinet/'): string {
  return `<!doctype html>
<html lang="ru">
<head>
<meta charset="utf-8">
<meta http-equiv="refresh" content="0;url=${target}">
<title>${productName}</title>
<script>location.replace(${JSON.stringify(target)});</script>
</head>
<body></body>
</html>
`;
}
