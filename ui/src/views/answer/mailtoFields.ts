// A mailto: link keeps only the fields a mail program fills in for the user to see;
// others, such as attach=, could make it attach one of the user's files.

const SHOWN_FIELDS = new Set(["subject", "body", "cc", "bcc"]);

function percentDecoded(text: string): string {
  return text.replace(/%([0-9a-f]{2})/gi, (_, hex: string) => String.fromCharCode(parseInt(hex, 16)));
}

/** `url` without the mailto: fields other than subject, body, cc and bcc; any other address as it is. */
export function withSafeMailtoFields(url: string): string {
  const query = url.indexOf("?");
  if (!/^mailto:/i.test(url) || query < 0) return url;
  const kept = url
    .slice(query + 1)
    .split("&")
    .filter((field) => SHOWN_FIELDS.has(percentDecoded(field.split("=", 1)[0] ?? "").toLowerCase()));
  return url.slice(0, query) + (kept.length > 0 ? `?${kept.join("&")}` : "");
}
