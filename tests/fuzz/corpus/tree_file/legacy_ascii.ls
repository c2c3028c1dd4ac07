root 0 0
 book 4 5
  doc 8 9 -1d
