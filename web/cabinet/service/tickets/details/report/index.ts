// The report pieces of the ticket details: paragraph rules, the composer and the attachments dialog.
export * from './reportParagraphs';
