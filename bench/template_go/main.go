// The peer of kodrunx-template in the template benchmark: renders TEMPLATE_FILE with the JSON data of
// DATA_JSON_FILE as dot through Go's text/template and writes the result to standard output, as the
// tool does.
//
//	go build -o template-go main.go && ./template-go TEMPLATE_FILE DATA_JSON_FILE
package main

import (
	"bufio"
	"encoding/json"
	"fmt"
	"os"
	"text/template"
)

func main() {
	if len(os.Args) != 3 {
		fmt.Fprintln(os.Stderr, "usage: template-go TEMPLATE_FILE DATA_JSON_FILE")
		os.Exit(2)
	}
	tmpl, err := template.ParseFiles(os.Args[1])
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
	text, err := os.ReadFile(os.Args[2])
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
	var data interface{}
	if err := json.Unmarshal(text, &data); err != nil {
		fmt.Fprintln(os.Stderr, os.Args[2]+":", err)
		os.Exit(1)
	}
	out := bufio.NewWriterSize(os.Stdout, 64*1024)
	if err := tmpl.Execute(out, data); err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
	if err := out.Flush(); err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
}
