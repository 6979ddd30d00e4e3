#!/usr/bin/perl
# Writes a realistic BBS file list of the given number of lines to standard output: file
# entries, their dash and bar continuation lines, some already in the plus form and some plain
# continuation text, every line ended by CR LF. The same count always gives the same list.
use strict;
use warnings;

my $lines = shift // die "usage: generate_list.pl LINES\n";
my @words = qw(archive utility shareware registered version update fast small
  editor terminal game door mailer nodelist fidonet echomail ansi graphics
  compression sysop board upload download support tools library source docs);
my @kinds = ('-', '|', '-', '|', '+', ' ');
my $seed = 12345;
sub rnd { $seed = ($seed * 1103515245 + 12345) % 2147483648; return $seed % $_[0]; }
sub text {
  my ($count) = @_;
  return join ' ', map { $words[rnd(scalar @words)] } 1 .. $count;
}

binmode STDOUT;
my $written = 0;
my $entry = 0;
while ($written < $lines) {
  printf "%-12s %8d %02d-%02d-%02d  %s\r\n", sprintf("FILE%04d.ZIP", $entry++ % 10000),
    1000 + rnd(9000000), 1 + rnd(12), 1 + rnd(28), 90 + rnd(10), text(3 + rnd(5));
  $written++;
  my $continuations = rnd(4);
  for (1 .. $continuations) {
    last if $written >= $lines;
    my $kind = $kinds[rnd(scalar @kinds)];
    my $indent = (1, 2, 4, 31)[rnd(4)];
    print ' ' x $indent, $kind, ' ', text(4 + rnd(6)), "\r\n";
    $written++;
  }
}
