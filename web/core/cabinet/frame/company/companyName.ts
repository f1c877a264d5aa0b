// How the sidebar shows a company's name: the legal form apart, the rest in «», names written all in
// capitals in initial capitals, and hyphens that never break a line.

const legalForms = [
  'ФГУП',
  'ФГБУ',
  'ООО',
  'ОАО',
  'ЗАО',
  'ПАО',
  'НАО',
  'АНО',
  'НКО',
  'ТСЖ',
  'ТСН',
  'ЖСК',
  'СНТ',
  'МУП',
  'ГУП',
  'ГБУ',
  'МБУ',
  'ГКУ',
  'МКУ',
  'ЧОУ',
  'НОУ',
  'АО',
  'ИП',
  'НП',
];

const quoteChars = '«»"„“”\'‘’';
const nonBreakingHyphen = '\u2011';

export interface CompanyName {
  /** The legal form in capitals, or null. */
  form: string | null;
  /** The rest: in «» when a legal form was split off. */
  name: string;
  /** Up to two capital letters for the narrow rail; "" when the name has no letters. */
  initials: string;
}

function stripQuotes(text: string): string {
  let start = 0;
  let end = text.length;
  while (start < end && quoteChars.includes(text[start])) start += 1;
  while (end > start && quoteChars.includes(text[end - 1])) end -= 1;
  return text.slice(start, end).trim();
}

/** A name with letters, none of them lower case. */
function allCapitals(text: string): boolean {
  return /\p{L}/u.test(text) && text === text.toUpperCase() && text !== text.toLowerCase();
}

/** Each word of three or more letters in initial capitals; words split at spaces and hyphens. */
function initialCapitals(text: string): string {
  return text.replace(/\p{L}{3,}/gu, (word) => word[0] + word.slice(1).toLowerCase());
}

function initialsOf(name: string): string {
  const words = stripQuotes(name)
    .split(/[\s\-\u2011]+/)
    .map((word) => word.replace(/^[^\p{L}\p{N}]+/u, ''))
    .filter(Boolean);
  return words
    .slice(0, 2)
    .map((word) => word[0].toUpperCase())
    .join('');
}

export function formatCompanyName(raw: string): CompanyName {
  const text = raw.trim().replace(/\s+/g, ' ');
  const upper = text.toUpperCase();
  const form =
    legalForms.find((candidate) => {
      if (!upper.startsWith(candidate)) return false;
      const next = text.charAt(candidate.length);
      return next === '' || next === ' ' || quoteChars.includes(next);
    }) ?? null;
  let rest = form ? stripQuotes(text.slice(form.length).trim()) : text;
  if (allCapitals(rest)) rest = initialCapitals(rest);
  rest = rest.replace(/-/g, nonBreakingHyphen);
  const name = form && rest ? `«${rest}»` : rest;
  return { form, name, initials: initialsOf(rest || text) };
}
